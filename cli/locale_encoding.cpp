#include "cli/locale_encoding.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <utility>

namespace cli {
namespace {

// The codeset of the C and POSIX locales.
constexpr std::string_view asciiCodeset = "ANSI_X3.4-1968";
// A UTF-8 locale that glibc always has, whatever else is installed.
constexpr std::string_view utf8Suggestion = "LC_ALL=C.UTF-8";

}  // namespace

std::optional<LocaleSetting> ctypeSetting(const std::function<const char*(const char*)>& lookup) {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = lookup(variable);
    if (value != nullptr && *value != '\0') return LocaleSetting{variable, value};
  }
  return std::nullopt;
}

std::string encodingAdvice(std::string_view codeset, const std::optional<LocaleSetting>& missing) {
  if (missing) {
    return missing->variable + " names the locale " + missing->locale +
           ", which is not installed; use an installed UTF-8 locale, for example " +
           std::string(utf8Suggestion);
  }
  if (codeset == asciiCodeset) {
    return "the locale's encoding is ASCII; use a UTF-8 locale, for example " +
           std::string(utf8Suggestion);
  }
  return {};
}

LocaleEncoding setLocaleFromEnvironment() {
  std::optional<LocaleSetting> missing;
  // setlocale(LC_ALL, "") changes nothing when any one category names a missing locale.
  if (std::setlocale(LC_ALL, "") == nullptr && std::setlocale(LC_CTYPE, "") == nullptr) {
    missing = ctypeSetting([](const char* name) { return std::getenv(name); });
  }
  std::string codeset = nl_langinfo(CODESET);
  std::string advice = encodingAdvice(codeset, missing);
  return {std::move(codeset), std::move(advice)};
}

}  // namespace cli
