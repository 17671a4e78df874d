#pragma once

// The locale that program text is read and written in: set from the environment at start-up,
// with its codeset and what to tell a user whose text that codeset cannot decode or represent.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// An environment variable that names a locale, and the name it gives.
struct LocaleSetting {
  std::string variable;
  std::string locale;
  bool operator==(const LocaleSetting&) const = default;
};

// The variable that names the character-type locale: the first of LC_ALL, LC_CTYPE and LANG
// that `lookup` (getenv, or a stand-in) gives as set and not empty; nothing when none is, which
// leaves the C locale.
std::optional<LocaleSetting> ctypeSetting(const std::function<const char*(const char*)>& lookup);

// What a user can do when input cannot be decoded, or a character cannot be encoded, in
// `codeset`, as one clause without a final stop. With `missing` (the setting that named a
// character-type locale that is not installed): which variable named which locale, that it is
// not installed, and a UTF-8 locale to use. Else, for the C locale's ASCII: that the encoding is
// ASCII, and a UTF-8 locale to use. Empty for any other codeset.
std::string encodingAdvice(std::string_view codeset, const std::optional<LocaleSetting>& missing);

// The process's text encoding, as setLocaleFromEnvironment leaves it.
struct LocaleEncoding {
  std::string codeset;  // as nl_langinfo(CODESET) gives it
  std::string advice;   // encodingAdvice for it: empty when there is nothing to suggest
};

// Sets the process's locale from the environment: every category when each locale named is
// installed; else the character type alone, the one category that program text depends on;
// else none, which leaves the C locale, and the setting that named the missing locale goes
// into the advice.
LocaleEncoding setLocaleFromEnvironment();

}  // namespace cli
