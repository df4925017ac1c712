// The answer protocol of the command-line client and the questions built on it, the countdown of timed waits,
// SET PASSWORD and the small screen helpers. Answers are lines of standard input, so a question can be
// answered from a terminal or a pipe alike; at end of input no question is asked again.
#include "client/comclc/clprompt.h"
#include "client/comclc/clutil.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optobj.h"
#include "common/unx/psos.h"
#include "common/ut/trace.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kAnswerMax = 10;    // characters of an answer that CheckResp looks at
constexpr int kAnswerLine = 80;   // a line of at most 79 characters with its terminator
constexpr char kEnterMark = '\n'; // the empty answer is allowed
constexpr char kAnyMark = '*';    // any answer is allowed
constexpr char kNumberMark = '#'; // a number is allowed
constexpr int kMountAnswers[] = {908, 909, 910, 911, 912, RC_ABORT_BY_USER};

// One line of standard input into answer -> false at end of input. A signal that ends the wait is not the
// end, unless the program noted it as an interrupt.
bool readAnswerLine(char *answer, int maximum)
{
    char line[kAnswerLine];
    answer[0] = '\0';
    for (;;) {
        if (fgets(line, sizeof line, stdin)) break;
        if (!ferror(stdin) || errno != EINTR || clUtInterruptPending()) return false;
        clearerr(stdin);
    }
    size_t n = strlen(line);
    if (n > 0 && line[n - 1] == '\n') {
        line[--n] = '\0';
    } else if (n == sizeof line - 1) {
        // The rest of an over-long line is no answer to the next question.
        int c;
        while ((c = getchar()) != EOF && c != '\n') {}
    }
    const char *p = line;
    while (*p == ' ') p++;
    size_t keep = strlen(p);
    if (maximum < 0) maximum = 0;
    if (keep > static_cast<size_t>(maximum)) keep = static_cast<size_t>(maximum);
    memcpy(answer, p, keep);
    answer[keep] = '\0';
    return true;
}

// A whole non-negative decimal number that fits a 32-bit signed value.
bool validNumber(const char *text, long long *value)
{
    if (!text[0]) return false;
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < 0 || v > INT32_MAX) return false;
    *value = v;
    return true;
}

// The first letter that fits the answer decides -> true with its result.
bool matchAnswer(const char *letters, const char *answer, int *result)
{
    const int first = static_cast<unsigned char>(answer[0]);
    for (int i = 0; letters[i]; i++) {
        const char letter = letters[i];
        if (first && nls.ToUpper(first) == static_cast<unsigned char>(letter)) {
            *result = i + 1;
            return true;
        }
        if (letter == kEnterMark && !first) {
            *result = i + 1;
            return true;
        }
        if (letter == kAnyMark) {
            *result = static_cast<int8_t>(answer[0]) + 256;
            return true;
        }
        if (letter == kNumberMark && first >= '0' && first <= '9') {
            long long value = 0;
            if (!validNumber(answer, &value)) return false;
            *result = static_cast<int>(-value);
            return true;
        }
    }
    return false;
}

bool verboseMessages()
{
    const clientOptions *o = optGetThreadOptionP();
    return !o || o->msgMode == 4;
}

} // namespace

void ReadAnswer(char *answer, int maximum)
{
    if (answer) readAnswerLine(answer, maximum);
}

int CheckResp(uint32_t msgno)
{
    fflush(stdout);
    fflush(stderr);
    char letters[8] = "";
    if (nlresponse(static_cast<uint16_t>(msgno), letters) != 0) letters[0] = '\0';
    letters[sizeof letters - 1] = '\0';
    nls.StrUpper(letters);
    if (!letters[0]) {
        // Without answer letters no answer could ever fit.
        trLogPrintf(__FILE__, __LINE__, TR_GENERAL, "CheckResp: message %u has no answer letters.\n",
                    static_cast<unsigned>(msgno));
        return CL_NO_ANSWER;
    }

    char allowed[NL_MSG_MAX] = "";
    char enterText[NL_MSG_MAX] = "";
    for (int i = 0; letters[i]; i++) {
        if (i > 0) strncat(allowed, ", ", sizeof allowed - strlen(allowed) - 1);
        if (letters[i] == kEnterMark) {
            if (!enterText[0]) nlsprintf(enterText, 11292);
            strncat(allowed, enterText, sizeof allowed - strlen(allowed) - 1);
        } else {
            const char one[2] = {letters[i], '\0'};
            strncat(allowed, one, sizeof allowed - strlen(allowed) - 1);
        }
    }

    for (;;) {
        char answer[kAnswerMax + 1];
        if (!readAnswerLine(answer, kAnswerMax)) return CL_NO_ANSWER;
        int result = 0;
        if (matchAnswer(letters, answer, &result)) return result;
        nlfprintf(stderr, 11165, allowed);
        fflush(stderr);
    }
}

vrBool_t PromptYN()
{
    nlfprintf(stderr, 11166);
    return CheckResp(11166) == 1 ? bTrue : bFalse;
}

int ciDoMountPrompt(const char *objectName, const char *volumeText, const char *deviceText, int option3Allowed,
                    int option4Allowed)
{
    nlfprintf(stderr, 11381);
    nlfprintf(stderr, 11382);
    nlfprintf(stderr, 11383, objectName ? objectName : "");
    nlfprintf(stderr, 11384, volumeText ? volumeText : "");
    nlfprintf(stderr, 11385, deviceText ? deviceText : "");
    nlfprintf(stderr, 11401);
    nlfprintf(stderr, 11387, 1);
    nlfprintf(stderr, 11388, 2);
    if (option3Allowed) nlfprintf(stderr, 11406, 3);
    else nlfprintf(stderr, 11393, 3);
    if (option4Allowed) nlfprintf(stderr, 11390, 4);
    else nlfprintf(stderr, 11394, 4);
    nlfprintf(stderr, 11391, 5);
    nlfprintf(stderr, 11410);
    for (;;) {
        nlfprintf(stderr, 11423);
        int position = CheckResp(11423);
        if (position == CL_NO_ANSWER) return RC_ABORT_BY_USER;
        if (position < 1 || position > 6) continue;
        if ((position == 3 && !option3Allowed) || (position == 4 && !option4Allowed)) continue;
        return kMountAnswers[position - 1];
    }
}

int clcSleepCallbackFunc(int code, vrTimer_t *timer, void *)
{
    // An interrupt noted during the wait ends it, so that the program reaches its next safe point.
    if (code == vrSleepPoll && clUtInterruptPending()) return RC_ABORT_BY_USER;
    if (clUtIsStdoutRedirected() || !verboseMessages()) {
        if (code == vrSleepWait) psSuspendCPU(1);
        return RC_CONTINUE;
    }
    switch (code) {
    case vrSleepBegin:
        nlprintf(11073);
        fflush(stdout);
        break;
    case vrSleepPoll: {
        char key = 0;
        if (psKeyhit(&key) && (key == 'q' || key == 'Q')) return RC_ABORT_BY_USER;
        break;
    }
    case vrSleepShow: {
        unsigned hours = 0, minutes = 0, seconds = 0;
        vrFormatTime(timer ? vrTimeRemaining(timer) : 0.0, &hours, &minutes, &seconds);
        char line[NL_MSG_MAX] = "";
        nlsprintf(line, 11074, hours, minutes, seconds);
        // Backspaces over the line put the cursor where the next second's line overwrites it.
        doBackSpace(putString(line), 0);
        fflush(stdout);
        break;
    }
    case vrSleepAborted:
        nlprintf(11347);
        fflush(stdout);
        break;
    case vrSleepWait: psSuspendCPU(1); break;
    default: break;
    }
    return RC_CONTINUE;
}

int SetPassword(int form, char **operands, uint16_t count, Sess_o *sess)
{
    const int skip = form == 0 ? 1 : 0;
    if (count > skip + 2) {
        nlfprintf(stderr, 1102);
        return 1;
    }
    if (!sess || (count > 0 && !operands)) return RC_INVALID_ARG;
    char *oldPassword = count > skip ? operands[skip] : nullptr;
    char *newPassword = count == skip + 2 ? operands[skip + 1] : nullptr;
    // The session would refuse it without a word; the command is refused with the reason before any sign-on.
    if (newPassword && strlen(newPassword) > SESS_PASSWORD_MAX) {
        nlfprintf(stderr, 1101, static_cast<unsigned>(SESS_PASSWORD_MAX));
        return 1;
    }
    if (oldPassword) nls.StrUpper(oldPassword);
    if (newPassword) nls.StrUpper(newPassword);
    return NewPassword(sess, oldPassword, newPassword);
}

void ClearScrn()
{
    fflush(stdout);
    if (isatty(STDOUT_FILENO)) (void)system("tput clear");
}

void clcGetScreenSize(int32_t *rows, int32_t *columns) { clUtGetScreenSize(rows, columns); }

void doBackSpace(uint8_t count, int erase)
{
    for (unsigned i = 0; i < count; i++) {
        fputc('\b', stdout);
        if (erase) fputs(" \b", stdout);
    }
}

uint8_t putString(const char *text)
{
    size_t n = 0;
    if (text)
        for (; text[n]; n++) fputc(static_cast<unsigned char>(text[n]), stdout);
    return static_cast<uint8_t>(n % 256);
}
