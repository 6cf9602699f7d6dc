/*
 * Copies the named variables at construction and writes them back at destruction, so the object
 * has to exist before the test changes them.
 */
#include "tests/support/saved_environment.h"

#include <stdlib.h>

#include <cstdlib>

namespace quire {

SavedEnvironment::SavedEnvironment(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    // Copied into a string because a later setenv may invalidate getenv's pointer; nullopt keeps
    // unset distinct from set but empty.
    saved_.push_back({.Name = name,
                      .Value = value != nullptr
                                   ? std::optional<std::string>(value)
                                   : std::nullopt});
  }
}

SavedEnvironment::~SavedEnvironment() {
  for (const Variable& variable : saved_) {
    if (variable.Value) {
      setenv(variable.Name.c_str(), variable.Value->c_str(), 1);
    } else {
      unsetenv(variable.Name.c_str());
    }
  }
}

}  // namespace quire
