// The name of the user's language, from the primary language identifiers the
// engine's scripts know ("ENGLISH", "SPANISH", ... or "unknown").
#pragma once
#include <string>
#include <string_view>

namespace platform {

// The name of a primary language identifier (low 10 bits of a language id).
std::string LanguageNameOfId(int primaryId);
// The primary language identifier of a POSIX locale name such as "es_ES.UTF-8";
// "C" and "POSIX" count as English; 0 when the language is not known.
int PrimaryLanguageOfLocale(std::string_view locale);
// The user's language: the first of LC_ALL, LC_MESSAGES and LANG that is set.
std::string UserLanguageName();

}  // namespace platform
