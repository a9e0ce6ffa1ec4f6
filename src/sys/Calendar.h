// Day numbers: days counted from 30 December 1899 (day 0) in the proleptic
// Gregorian calendar, as scripts use them.
#pragma once
#include <cstdint>

namespace sys {

struct CivilDate {
  int year;
  int month;  // 1-12
  int day;    // 1-31
};

// False when the month or the day does not exist (the date is then rejected).
bool IsValidDate(int year, int month, int day);
int64_t DayNumberOf(int year, int month, int day);
CivilDate DateOfDayNumber(int64_t dayNumber);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(int64_t dayNumber);

}  // namespace sys
