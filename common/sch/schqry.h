// The QUERY SCHEDULE listing: the node's schedules fetched in one server transaction and printed one block of
// repository messages each, with the formatters that turn interval, day-of-week and date codes into text.
#pragma once
#include "common/ut/nfdate.h"
#include <cstdint>
#include <span>

struct Sess_o;
struct scheduleInfo_t;

// Forms of an interval's unit words: 1 singular or plural by the count, 0 one word for any count.
enum : int { SCHED_UNIT_ANY_COUNT = 0, SCHED_UNIT_BY_COUNT = 1 };

// Fetches and prints the list -> 0 when it was read to its end (also an empty one), -1 on any failure, after
// the schedules already printed.
int QuerySchedules(Sess_o *sess);
// Prints one schedule.
void DisplaySched(const scheduleInfo_t *info);

// The texts of an interval, a day-of-week code and a date, into text (cut to fit) -> text.
char *showInterval(int32_t count, int32_t unit, int form, std::span<char> text);
char *showDayOfWeek(int32_t code, std::span<char> text);
char *CsShowDate(const nfDate *date, std::span<char> text);
