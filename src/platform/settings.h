// The reader's settings that more than one command obeys.

#ifndef QUIRE_PLATFORM_SETTINGS_H_
#define QUIRE_PLATFORM_SETTINGS_H_

namespace quire {

// QUIRE_SECURE is "1": no program runs, no file is written, no place is
// remembered.
bool SecureMode();

// Whether the locale the environment names for characters (LC_ALL, else
// LC_CTYPE, else LANG; an empty one counts as unset) is a UTF-8 one: its
// code set, between "." and any "@", is UTF-8 written in any case, with or
// without the hyphen.
bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);
bool EnvironmentLocaleIsUtf8();

}  // namespace quire

#endif  // QUIRE_PLATFORM_SETTINGS_H_
