// The reader's settings that more than one command obeys.

#ifndef QUIRE_PLATFORM_SETTINGS_H_
#define QUIRE_PLATFORM_SETTINGS_H_

namespace quire {

// QUIRE_SECURE is "1": no program runs, no file is written, no place is
// remembered.
bool SecureMode();

}  // namespace quire

#endif  // QUIRE_PLATFORM_SETTINGS_H_
