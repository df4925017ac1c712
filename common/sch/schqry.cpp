// The schedule listing. The list's verbs come through the schedule-verb readers; a record the client cannot use
// ends the listing, and the rest of the server's answer is read off so that the session can go on.
// This object links into the command-line client's library (vrkclc).
#include "common/sch/schqry.h"
#include "common/com/sesscntl.h"
#include "common/cu/curtrv.h"
#include "common/cu/cutxn.h"
#include "common/nls/nlmsg.h"
#include "common/sch/schverb.h"
#include "common/ut/byteorder.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstdio>
#include <cstring>

namespace {

// Unit words by unit code: form 1 with a count of 1, form 1 with other counts, form 0.
struct UnitWords {
    unsigned one, many, any;
};
constexpr UnitWords kUnits[] = {
    {NLMSG(11063), NLMSG(11065), NLMSG(11064)}, {NLMSG(11066), NLMSG(11068), NLMSG(11067)},
    {NLMSG(11069), NLMSG(11071), NLMSG(11070)}, {NLMSG(11072), NLMSG(11048), NLMSG(11047)},
    {NLMSG(11049), NLMSG(11051), NLMSG(11050)}, {NLMSG(11052), NLMSG(11031), NLMSG(11030)},
    {NLMSG(11032), NLMSG(11034), NLMSG(11033)}, {NLMSG(11037), NLMSG(11037), NLMSG(11038)},
    {NLMSG(11035), NLMSG(11035), NLMSG(11036)},
};
constexpr int kUnitWithoutCount = 7;
constexpr unsigned kUnknownUnitMsg = NLMSG(11039);

struct DayWord {
    int32_t code;
    unsigned msg;
};
constexpr DayWord kDays[] = {
    {0, NLMSG(11058)}, {1, NLMSG(11023)}, {2, NLMSG(11053)},  {3, NLMSG(11054)},   {4, NLMSG(11055)},
    {5, NLMSG(11056)}, {6, NLMSG(11057)}, {99, NLMSG(11059)}, {100, NLMSG(11060)}, {101, NLMSG(11061)},
};
constexpr unsigned kUnknownDayMsg = NLMSG(11062);

// The text of a repository message without inserts; empty for an unknown one.
void word(unsigned msgno, char (&out)[NL_MSG_MAX])
{
    out[0] = '\0';
    nlsprintf(out, msgno);
}

char *put(std::span<char> text, const char *value)
{
    if (text.empty()) return text.data();
    snprintf(text.data(), text.size(), "%s", value);
    return text.data();
}

void showMinutes(uint32_t m)
{
    if (m < 60) {
        if (m == 1) nlprintf(11260);
        else nlprintf(11261, m);
        return;
    }
    uint32_t h = m / 60, r = m % 60;
    if (h == 1) nlprintf(11277);
    else nlprintf(11278, h);
    if (r == 0) nlprintf(11281);
    else if (r == 1) nlprintf(11279);
    else nlprintf(11280, r);
}

} // namespace

char *showInterval(int32_t count, int32_t unit, int form, std::span<char> text)
{
    char w[NL_MSG_MAX];
    if (unit < 0 || unit >= static_cast<int32_t>(std::size(kUnits))) {
        word(kUnknownUnitMsg, w);
        char out[NL_MSG_MAX + 16];
        snprintf(out, sizeof out, "%s%d)", w, static_cast<int>(unit));
        return put(text, out);
    }
    const UnitWords &u = kUnits[unit];
    word(form == SCHED_UNIT_ANY_COUNT ? u.any : count == 1 ? u.one : u.many, w);
    if (unit >= kUnitWithoutCount) return put(text, w);
    char out[NL_MSG_MAX + 32];
    const bool padded = count == 1 && unit >= 3;
    snprintf(out, sizeof out, padded ? "%ld %s  " : "%ld %s ", static_cast<long>(count), w);
    return put(text, out);
}

char *showDayOfWeek(int32_t code, std::span<char> text)
{
    unsigned msg = kUnknownDayMsg;
    for (const DayWord &d : kDays)
        if (d.code == code) msg = d.msg;
    char w[NL_MSG_MAX];
    word(msg, w);
    return put(text, w);
}

char *CsShowDate(const nfDate *date, std::span<char> text)
{
    unsigned year = GetTwo(date->year);
    if (year == 0 || year == 65535) {
        char w[NL_MSG_MAX];
        word(11040, w);
        return put(text, w);
    }
    char out[40];
    snprintf(out, sizeof out, "%02d/%02d/%4d %02d:%02d", date->mon, date->day, static_cast<int>(year), date->hour,
             date->min);
    return put(text, out);
}

void DisplaySched(const scheduleInfo_t *info)
{
    nlprintf(11254, info->name);
    nlprintf(11255, info->description);
    nlprintf(11256, info->action);
    nlprintf(11257, info->options);
    nlprintf(11258, info->objects);
    nlprintf(11259, info->priority);
    showMinutes(info->minutes);
    char text[NL_MSG_MAX];
    nlprintf(11262, showInterval(static_cast<int32_t>(info->firstCount), static_cast<int32_t>(info->firstUnit),
                                 SCHED_UNIT_BY_COUNT, text));
    nlprintf(11263, showInterval(static_cast<int32_t>(info->secondCount), static_cast<int32_t>(info->secondUnit),
                                 SCHED_UNIT_BY_COUNT, text));
    nlprintf(11264, showDayOfWeek(static_cast<int32_t>(info->dayOfWeek), text));
    nlprintf(11265, CsShowDate(&info->date, text));
}

int QuerySchedules(Sess_o *sess)
{
    if (CheckSession(sess, 0) != 0) return -1;
    if (cuBeginTxn(sess) != 0) {
        trNlsTracePoint(__FILE__, __LINE__, TR_TXN, 21555);
        return -1;
    }
    if (cuRequestScheds(sess) != 0) {
        trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21556);
        return -1;
    }
    unsigned shownCount = 0;
    for (;;) {
        scheduleInfo_t info;
        int rc = cuReceiveScheds(sess, &info);
        if (rc == 0) {
            DisplaySched(&info);
            ++shownCount;
            continue;
        }
        if (rc == RC_MORE_DATA_END) break;
        trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21557, rc);
        // A schedule the client cannot show leaves the rest of the list on the wire: it is read off up to the
        // server's EndTxn, so that the session stays in step.
        if (rc == RC_SCHED_LIST_BAD_ACTION) (void)cuFlushServerStream(sess);
        return -1;
    }
    if (shownCount == 0) nlprintf(11273);
    return 0;
}
