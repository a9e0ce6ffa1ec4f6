// The time command: the high-resolution "tick" clock, the millisecond "chrono"
// stopwatch, the parts of the local date and time, and day numbers.
#include <sys/time.h>

#include <ctime>

#include "host/HostState.h"
#include "lang/CommandTable.h"
#include "lang/Evaluator.h"
#include "lang/Params.h"
#include "platform/Clock.h"
#include "sys/Calendar.h"
#include "sys/SysCommands.h"

namespace sys {

using lang::Engine;
using lang::Result;

namespace {

// "tick": units of 5 microseconds since the start counter.
Result TickGet(Engine& e) {
  host::HostState& h = host::State(e);
  // Counter ticks since the start counter are scaled to units of 5 microseconds; for example, with
  // a frequency of 1000000 and 500000 ticks elapsed, this gives 500000 * 200000 / 1000000 = 100000
  // units, or half a second.
  int64_t units = (platform::PerformanceCounter() - h.startCounter) * 200000 / h.counterFrequency;
  // The count is cut to its low 32 bits and read as signed, so long runs wrap around instead of
  // growing past 32 bits.
  return lang::IntegerText(static_cast<int32_t>(static_cast<uint32_t>(units)));
}

Result TickLastReset(Engine& e) {
  host::HostState& h = host::State(e);
  // The start counter is cut to 32 bits and multiplied in unsigned 32-bit arithmetic, so the
  // product wraps modulo 2^32.
  uint32_t start = static_cast<uint32_t>(h.startCounter) * 200000u;
  uint32_t frequency = static_cast<uint32_t>(h.counterFrequency);
  // A frequency of zero yields 0 rather than dividing.
  return std::to_string(frequency ? start / frequency : 0u);
}

Result TickReset(Engine& e) {
  // After this, "tick get" counts from the current counter.
  host::State(e).startCounter = platform::PerformanceCounter();
  return std::nullopt;
}

constexpr lang::SubCommand kTickWords[] = {{"get", TickGet}, {"getlastreset", TickLastReset}, {"reset", TickReset}};

Result ChronoStart(Engine& e) {
  host::State(e).chronoStart = e.host().TickCount();
  return std::nullopt;
}
// Stop reports the milliseconds since the last start and leaves the start in place, so repeated
// stops all measure from the same point.
Result ChronoStop(Engine& e) { return std::to_string(e.host().TickCount() - host::State(e).chronoStart); }
Result ChronoGet(Engine& e) { return std::to_string(e.host().TickCount()); }

constexpr lang::SubCommand kChronoWords[] = {{"start", ChronoStart}, {"stop", ChronoStop}, {"get", ChronoGet}};

// Both dispatch on the word that follows "tick" or "chrono", one place past the word that
// TimeCommand looks at.
Result Tick(Engine& e) { return lang::DispatchSubCommand(e, kTickWords, 3); }
Result Chrono(Engine& e) { return lang::DispatchSubCommand(e, kChronoWords, 3); }

// A date that does not exist yields nothing.
Result DateToNumber(Engine& e) {
  int year = lang::IntParam(e, 1), month = lang::IntParam(e, 2), day = lang::IntParam(e, 3);
  if (!IsValidDate(year, month, day)) return std::nullopt;
  return lang::IntegerText(DayNumberOf(year, month, day));
}
// Each of these three computes the whole date from the day number and returns only one part of it.
Result NumberToYear(Engine& e) { return lang::IntegerText(DateOfDayNumber(lang::IntParam(e, 1)).year); }
Result NumberToMonth(Engine& e) { return lang::IntegerText(DateOfDayNumber(lang::IntParam(e, 1)).month); }
Result NumberToDay(Engine& e) { return lang::IntegerText(DateOfDayNumber(lang::IntParam(e, 1)).day); }

// The local date and time, read once per statement.
struct Now {
  tm local{};
  int millisecond = 0;
  int64_t dayNumber = 0;
};

Now ReadNow() {
  Now now;
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  time_t seconds = tv.tv_sec;
  ::localtime_r(&seconds, &now.local);
  // The microseconds are cut down to milliseconds, so 999999 microseconds gives 999.
  now.millisecond = static_cast<int>(tv.tv_usec / 1000);
  // The localtime fields count months from 0 and years from 1900, so they are moved back to
  // calendar values.
  now.dayNumber = DayNumberOf(now.local.tm_year + 1900, now.local.tm_mon + 1, now.local.tm_mday);
  return now;
}

using NowField = int64_t (*)(const Now&);
struct NowRow {
  std::string_view word;
  NowField field;
};

constexpr NowRow kNowWords[] = {
    {"hour", [](const Now& n) -> int64_t { return n.local.tm_hour; }},
    {"minute", [](const Now& n) -> int64_t { return n.local.tm_min; }},
    {"second", [](const Now& n) -> int64_t { return n.local.tm_sec; }},
    {"millisecond", [](const Now& n) -> int64_t { return n.millisecond; }},
    {"day", [](const Now& n) -> int64_t { return n.local.tm_mday; }},
    {"month", [](const Now& n) -> int64_t { return n.local.tm_mon + 1; }},
    {"year", [](const Now& n) -> int64_t { return n.local.tm_year + 1900; }},
    {"dayofweek", [](const Now& n) -> int64_t { return DayOfWeek(n.dayNumber); }},
    {"date", [](const Now& n) -> int64_t { return n.dayNumber; }},
    {"zone", [](const Now&) -> int64_t { ::tzset(); return ::timezone; }},
    {"daylight", [](const Now&) -> int64_t { ::tzset(); return ::daylight ? 1 : 0; }},
};

constexpr lang::SubCommand kTimeWords[] = {
    {"tick", Tick},
    {"chrono", Chrono},
    {"datetonumber", DateToNumber},
    {"numbertoyear", NumberToYear},
    {"numbertomonth", NumberToMonth},
    {"numbertoday", NumberToDay},
};

Result TimeCommand(Engine& e) {
  std::string_view word = e.record.word(2);
  for (const NowRow& row : kNowWords)
    if (row.word == word) return lang::IntegerText(row.field(ReadNow()));
  return lang::DispatchSubCommand(e, kTimeWords, 2);
}

}  // namespace

// This registers the time command under the name "time".
void OpenTime(lang::Engine& engine) { engine.commands.Add("time", TimeCommand); }

}  // namespace sys
