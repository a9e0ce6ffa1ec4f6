// Day numbers and civil dates (see Calendar.h), by the usual days-from-civil
// arithmetic on 400-year eras.
#include "sys/Calendar.h"

namespace sys {

namespace {

// Days from 1970-01-01 to 1899-12-30.
constexpr int64_t kEpochShift = -25569;

int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count as months 11 and 12 of the year before, so a leap day falls last in
  // the year; 2000-02-01 is read as year 1999.
  y -= m <= 2;
  // Floors the division for negative years: y = -1 gives era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the year counted from 1 March: March gives (0 + 2) / 5 = 0, and January gives (1530 +
  // 2) / 5 = 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

bool IsValidDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  int last = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
  return day <= last;
}

// 1970-01-01 gives 0 days from civil, so its day number is 25569.
int64_t DayNumberOf(int year, int month, int day) { return DaysFromCivil(year, month, day) - kEpochShift; }

CivilDate DateOfDayNumber(int64_t dayNumber) {
  // Days counted from 0000-03-01, the start of era 0.
  int64_t z = dayNumber + kEpochShift + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2));
  return {year, month, day};
}

int DayOfWeek(int64_t dayNumber) {
  // Day 0 (1899-12-30) was a Saturday.
  int64_t weekday = (dayNumber + 6) % 7;
  // `%` keeps the sign of a negative day number: day -7 gives -1, then 6, so Saturday.
  if (weekday < 0) weekday += 7;
  return static_cast<int>(weekday) + 1;
}

}  // namespace sys
