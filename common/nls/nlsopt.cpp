// Process-wide store of the option values that the NLS and message layer reads (see nlsopt.h).
#include "common/nls/nlsopt.h"
#include <cstdio>

namespace {
// The initializers here are the start values, and nlsOptReset returns to them by assigning a fresh
// object, so a changed default needs no second edit.
struct NlsOptionValues {
    int dateFormat = 0;
    int timeFormat = 0;
    int numberFormat = 0;
    uint16_t errorLogRetDays = 10000;
    char errorLogDisposition = 'D';
    char schedLogName[1280] = "vrksched.log";
    uint32_t clientType = 0;
};
NlsOptionValues values;
}

int nlsOptGetDateFormat() { return values.dateFormat; }
void nlsOptSetDateFormat(int value) { values.dateFormat = value; }
int nlsOptGetTimeFormat() { return values.timeFormat; }
void nlsOptSetTimeFormat(int value) { values.timeFormat = value; }
int nlsOptGetNumberFormat() { return values.numberFormat; }
void nlsOptSetNumberFormat(int value) { values.numberFormat = value; }

uint16_t nlsOptGetErrorLogRetDays() { return values.errorLogRetDays; }
char nlsOptGetErrorLogDisposition() { return values.errorLogDisposition; }
void nlsOptSetErrorLogRetention(uint16_t days, char disposition)
{
    values.errorLogRetDays = days;
    // Both cases of S become 'S' and every other character becomes 'D', so the getter returns only
    // these two letters.
    values.errorLogDisposition = (disposition == 'S' || disposition == 's') ? 'S' : 'D';
}

const char *nlsOptGetSchedLogName() { return values.schedLogName; }
void nlsOptSetSchedLogName(const char *name)
{
    // A null name is stored as an empty text; a name over 1279 characters is cut to fit with its
    // zero.
    snprintf(values.schedLogName, sizeof values.schedLogName, "%s", name ? name : "");
}

uint32_t nlsOptGetClientType() { return values.clientType; }
void nlsOptSetClientType(uint32_t type) { values.clientType = type; }

// Texts from nlsOptGetSchedLogName change too, since they point into this object.
void nlsOptReset() { values = NlsOptionValues(); }
