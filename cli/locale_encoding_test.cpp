/*
 * Checks the choice of the locale variable and the wording of the advice, each with a table of
 * rows. The environment is a map handed in through the lookup parameter, so the tests neither read
 * nor change the process's variables or locale, and the locales installed on the machine do not
 * matter.
 */
#include "cli/locale_encoding.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace cli {
namespace {

using Environment = std::map<std::string, std::string>;

std::optional<LocaleSetting> settingIn(const Environment& environment) {
  return ctypeSetting([&](const char* name) -> const char* {
    const auto found = environment.find(name);
    // The pointer is into the map's own string, which outlives the call; LocaleSetting then keeps
    // a copy. A missing name gives null, as getenv does, while an empty value gives an empty
    // string, so both cases of "unset" are reached.
    return found == environment.end() ? nullptr : found->second.c_str();
  });
}

TEST(LocaleEncodingCtypeSetting, FirstOfLcAllLcCtypeLangThatIsNotEmpty) {
  const struct {
    const char* what;
    Environment environment;
    std::optional<LocaleSetting> setting;
  } rows[] = {
      {"nothing set", {}, std::nullopt},
      {"LANG alone", {{"LANG", "xx_XX.UTF-8"}}, LocaleSetting{"LANG", "xx_XX.UTF-8"}},
      {"LC_CTYPE before LANG",
       {{"LANG", "C.UTF-8"}, {"LC_CTYPE", "xx_XX.UTF-8"}},
       LocaleSetting{"LC_CTYPE", "xx_XX.UTF-8"}},
      {"LC_ALL before both",
       {{"LANG", "C"}, {"LC_CTYPE", "C"}, {"LC_ALL", "xx_XX.UTF-8"}},
       LocaleSetting{"LC_ALL", "xx_XX.UTF-8"}},
      {"an empty LC_ALL counts as unset",
       {{"LC_ALL", ""}, {"LANG", "xx_XX.UTF-8"}},
       LocaleSetting{"LANG", "xx_XX.UTF-8"}},
      {"all empty", {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", ""}}, std::nullopt},
      {"other categories name no character type",
       {{"LC_MESSAGES", "xx_XX.UTF-8"}, {"LANGUAGE", "xx"}},
       std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(settingIn(row.environment), row.setting);
  }
}

// The first row has the ASCII codeset as well as a missing locale, which shows that the missing
// locale takes precedence.
TEST(LocaleEncodingAdvice, NamesTheMissingLocaleOrTheAsciiEncoding) {
  const struct {
    const char* codeset;
    std::optional<LocaleSetting> missing;
    std::string advice;
  } rows[] = {
      {"ANSI_X3.4-1968", LocaleSetting{"LANG", "en_US.UTF-8"},
       "LANG names the locale en_US.UTF-8, which is not installed; use an installed UTF-8 "
       "locale, for example LC_ALL=C.UTF-8"},
      {"ANSI_X3.4-1968", std::nullopt,
       "the locale's encoding is ASCII; use a UTF-8 locale, for example LC_ALL=C.UTF-8"},
      {"UTF-8", std::nullopt, ""},
      {"EUC-JP", std::nullopt, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.codeset);
    EXPECT_EQ(encodingAdvice(row.codeset, row.missing), row.advice);
  }
}

}  // namespace
}  // namespace cli
