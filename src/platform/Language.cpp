// The user's language name (see Language.h).
#include "platform/Language.h"

#include <cstdlib>

namespace platform {

namespace {

// One row of kLanguages; LanguageNameOfId scans the rows in order and the first row whose id
// matches gives the name.
struct LanguageRow {
  int id;
  const char* name;
};

// Primary language identifier -> name; every other identifier is "unknown".
constexpr LanguageRow kLanguages[] = {
    {1, "ARABIC"},     {2, "BULGARIAN"},  {3, "CATALAN"},     {4, "CHINESE"},   {5, "CZECH"},
    {6, "DANISH"},     {7, "GERMAN"},     {8, "GREEK"},       {9, "ENGLISH"},   {10, "SPANISH"},
    {11, "FINNISH"},   {12, "FRENCH"},    {13, "HEBREW"},     {14, "HUNGARIAN"}, {15, "ICELANDIC"},
    {16, "ITALIAN"},   {17, "JAPANESE"},  {18, "KOREAN"},     {19, "DUTCH"},    {20, "NORWEGIAN"},
    {21, "POLISH"},    {22, "PORTUGUESE"}, {24, "ROMANIAN"},  {25, "RUSSIAN"},  {26, "CROATIAN"},
    {27, "SLOVAK"},    {29, "SWEDISH"},   {30, "THAI"},       {31, "TURKISH"},  {33, "INDONESIAN"},
    {35, "BELARUSIAN"}, {36, "SLOVENIAN"}, {37, "ESTONIAN"},  {38, "LATVIAN"},  {39, "LITHUANIAN"},
    {41, "FARSI"},     {42, "VIETNAMESE"}, {45, "BASQUE"},    {54, "AFRIKAANS"}, {56, "FAEROESE"},
};

struct LocaleRow {
  const char* code;  // ISO 639 code as locale names carry it
  int id;            // primary language identifier
};

// Locale code -> primary identifier, matched exactly and case-sensitively. Several codes share an
// identifier ("he" and "iw" give 13; "no", "nb" and "nn" give 20). Some identifiers here have no
// row in kLanguages, so for example "uk" gives 34, which LanguageNameOfId names "unknown".
constexpr LocaleRow kLocales[] = {
    {"ar", 1},  {"bg", 2},  {"ca", 3},  {"zh", 4},  {"cs", 5},  {"da", 6},  {"de", 7},
    {"el", 8},  {"en", 9},  {"es", 10}, {"fi", 11}, {"fr", 12}, {"he", 13}, {"iw", 13},
    {"hu", 14}, {"is", 15}, {"it", 16}, {"ja", 17}, {"ko", 18}, {"nl", 19}, {"no", 20},
    {"nb", 20}, {"nn", 20}, {"pl", 21}, {"pt", 22}, {"rm", 23}, {"ro", 24}, {"ru", 25},
    {"hr", 26}, {"sr", 26}, {"bs", 26},  // one primary identifier serves all three
    {"sk", 27}, {"sq", 28}, {"sv", 29}, {"th", 30}, {"tr", 31}, {"ur", 32}, {"id", 33},
    {"uk", 34}, {"be", 35}, {"sl", 36}, {"et", 37}, {"lv", 38}, {"lt", 39}, {"fa", 41},
    {"vi", 42}, {"hy", 43}, {"az", 44}, {"eu", 45}, {"mk", 47}, {"af", 54}, {"ka", 55},
    {"fo", 56}, {"hi", 57},
};

}  // namespace

// A linear scan; 0 from an unknown locale, like any id without a row, falls through to "unknown".
std::string LanguageNameOfId(int primaryId) {
  for (const LanguageRow& row : kLanguages)
    if (row.id == primaryId) return row.name;
  return "unknown";
}

int PrimaryLanguageOfLocale(std::string_view locale) {
  // "C", "POSIX" and names such as "C.UTF-8" give 9, which is ENGLISH.
  if (locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C.") return 9;
  // The code ends at the first of '_', '.' or '@'. For example, "es_ES.UTF-8" gives end 2 and code
  // "es", which maps to 10 (SPANISH). With no separator, end is npos and the whole name is the
  // code, as in "de" -> 7.
  size_t end = locale.find_first_of("_.@");
  std::string_view code = locale.substr(0, end);
  for (const LocaleRow& row : kLocales)
    if (code == row.code) return row.id;
  return 0;
}

std::string UserLanguageName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // An empty value is skipped, but a set value with an unknown language gives "unknown" and does
    // not go on to the next variable.
    if (value && *value) return LanguageNameOfId(PrimaryLanguageOfLocale(value));
  }
  // None of the three is set: English.
  return LanguageNameOfId(9);
}

}  // namespace platform
