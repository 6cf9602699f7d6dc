#include "platform/settings.h"

#include <cstdlib>
#include <cstring>

namespace quire {

bool SecureMode() {
  const char* secure = std::getenv("QUIRE_SECURE");
  return secure != nullptr && std::strcmp(secure, "1") == 0;
}

}  // namespace quire
