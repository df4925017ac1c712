// Sign-on prompts of vrkc. Passwords are read from the terminal without echo, held only in the buffers the
// session layer hands over, and the confirmation copy is wiped before it goes out of scope.
#include "client/comclc/clsignon.h"
#include "client/comclc/clutil.h"
#include "common/com/sesscntl.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"
#include "common/unx/pssec.h"
#include "common/ut/dates.h"
#include "common/ut/strutil.h"
#include "common/ut/vrktypes.h"
#include <cstdio>
#include <cstring>

namespace {

constexpr int RC_TERMINAL_READ = 173;
// Set when the password file could not be written: the run then does not end as a success.
int passwordFileFailed = 0;

// One line of at most capacity characters from standard input, without its newline; the rest of a longer
// line is dropped. Empty at end of input.
void readLine(char *buffer, size_t capacity)
{
    buffer[0] = '\0';
    char line[LOGIN_CONTACT_CAP + 2];
    if (!fgets(line, static_cast<int>(sizeof line), stdin)) return;
    size_t n = strcspn(line, "\n");
    const bool complete = line[n] == '\n';
    line[n] = '\0';
    if (!complete) {
        int c;
        while ((c = getchar()) != EOF && c != '\n') {}
    }
    if (n > capacity) n = capacity;
    memcpy(buffer, line, n);
    buffer[n] = '\0';
}

int DoLoginDialog(loginStart_t *rec)
{
    if (!rec->nodeName) return RC_OK;
    if (rec->nodeName[0] == '\0') {
        nlfprintf(stderr, 11083);
        fflush(stderr);
        const size_t cap = rec->nodeNameCap && rec->nodeNameCap < LOGIN_TEXT_CAP ? rec->nodeNameCap : LOGIN_TEXT_CAP;
        readLine(rec->nodeName, cap);
        StrUpper(rec->nodeName);
        fputc('\n', stderr);
    } else {
        nlprintf(11084, rec->nodeName);
    }
    return RC_OK;
}

int DoPasswordExpDialog(loginNewPassword_t *rec)
{
    nlfprintf(stderr, 11344);
    optionObject *object = optionObjectP;
    const bool locked = optNodeNameGiven(object);
    if (psGetpswdA() != 0 && !locked) nlfprintf(stderr, 1835, object ? object->optP->serverName : "");
    int rc = DoPassword(rec->nodeName, const_cast<char *>(rec->password), LOGIN_TEXT_CAP + 1);
    if (rc == RC_OK) rc = GetNewPassword(rec->newPassword, static_cast<uint16_t>(rec->newPasswordCap + 1), 11345);
    return rc;
}

int DoNewPassword(loginNewPassword_t *rec)
{
    int rc = RC_OK;
    if (rec->password && rec->password[0] == '\0')
        rc = DoPassword(rec->nodeName, const_cast<char *>(rec->password), LOGIN_TEXT_CAP + 1);
    if (rc == RC_OK && rec->newPassword && rec->newPassword[0] == '\0')
        rc = GetNewPassword(rec->newPassword, static_cast<uint16_t>(rec->newPasswordCap + 1), 11345);
    return rc;
}

int DoOpenRegDialog(loginRegister_t *rec)
{
    nlfprintf(stderr, 11329, rec->nodeName ? rec->nodeName : "");
    int rc = GetNewPassword(rec->password, static_cast<uint16_t>(rec->passwordCap + 1), 11086);
    if (rc != RC_OK) return rc;
    if (rec->contact) {
        nlfprintf(stderr, 11087);
        fflush(stderr);
        const size_t cap = rec->contactCap && rec->contactCap < LOGIN_CONTACT_CAP ? rec->contactCap : LOGIN_CONTACT_CAP;
        readLine(rec->contact, cap);
        fputc('\n', stderr);
    }
    return RC_OK;
}

void DoMessage(const loginMessage_t *rec)
{
    switch (rec->kind) {
    case 1:
        nlfprintf(stderr, 1801);
        nlfprintf(stderr, 1507);
        break;
    case 2: nlfprintf(stderr, 1801); break;
    case 4: nlfprintf(stderr, 11312); break;
    case 5: nlfprintf(stderr, 11313); break;
    case 6: nlfprintf(stderr, 1144); break;
    case 10:
        if (psCanPrompt() == 0) nlfprintf(stderr, 1051);
        break;
    case 11:
        nlfprintf(stderr, 1502);
        fputc('\n', stderr);
        break;
    case 12: nlfprintf(stderr, 1503, optionObjectP ? optionObjectP->optP->serverName : ""); break;
    case 13: nlfprintf(stderr, 1507); break;
    case 14:
        nlfprintf(stderr, 1834, rec->fileName);
        passwordFileFailed = 1;
        break;
    default: break;
    }
}

void DoLoginSuccessful(const loginSignedOn_t *rec)
{
    if (rec->show != 1) return;
    nlprintf(11109);
    nlprintf(11110, rec->serverName ? rec->serverName : "", rec->serverType ? rec->serverType : "");
    nlprintf(11111, rec->version, rec->release, rec->level, rec->sublevel);
    if (rec->compression == 1) nlprintf(11114);
    else if (rec->compression == 2) nlprintf(11115);
    char date[32] = {}, time[32] = {};
    dateFmt(&rec->serverDate, date, time);
    nlprintf(11112, date, time);
    dateFmt(&rec->authDate, date, time);
    nlprintf(11113, date, time);
}

const char *text(const char *t) { return t ? t : ""; }

void DoConnectionInfo(const loginConnInfo_t *rec)
{
    nlprintf(11370);
    nlprintf(11360, text(rec->serverName));
    nlprintf(11361, text(rec->serverType));
    nlprintf(11362, text(rec->serverLevel));
    nlprintf(11365, text(rec->lastAccess));
    nlprintf(11363, text(rec->backDelete));
    nlprintf(11364, text(rec->archDelete));
    nlprintf(11281);
    nlprintf(11366, text(rec->nodeName));
    nlprintf(11368, rec->owner && *rec->owner ? rec->owner : "root");
    nlprintf(11281);
}

} // namespace

int clcPasswordFileFailed() { return passwordFileFailed; }

int DoPassword(const char *node, char *buffer, uint16_t size)
{
    fflush(stdout);
    fflush(stderr);
    if (!buffer || size < 2) return RC_AUTH_FAILURE;
    if (psCanPrompt() != 0) return RC_AUTH_FAILURE;
    memset(buffer, 0, size);
    nlfprintf(stderr, 11085, node ? node : "");
    fflush(stderr);
    const int rc = clUtReadPassword(buffer, size);
    fputs("\n\n", stderr);
    if (rc != 0) {
        putchar('\n');
        nlprintf(1839);
        return RC_TERMINAL_READ;
    }
    return buffer[0] == '\0' ? RC_AUTH_FAILURE : RC_OK;
}

int GetNewPassword(char *buffer, uint16_t size, uint16_t prompt)
{
    if (!buffer || size < 2) return RC_AUTH_FAILURE;
    char confirm[LOGIN_TEXT_CAP + 1];
    for (;;) {
        nlfprintf(stderr, prompt);
        fflush(stderr);
        if (clUtReadPassword(buffer, size) != 0) return RC_TERMINAL_READ;
        fputc('\n', stderr);
        nlfprintf(stderr, 11346);
        fflush(stderr);
        if (clUtReadPassword(confirm, sizeof confirm) != 0) {
            utWipe(buffer, size);
            utWipe(confirm, sizeof confirm);
            return RC_TERMINAL_READ;
        }
        fputc('\n', stderr);
        const bool same = strcmp(buffer, confirm) == 0;
        utWipe(confirm, sizeof confirm);
        if (same && buffer[0] != '\0') return RC_OK;
        nlfprintf(stderr, same ? 1051 : 11311);
    }
}

int clcLoginCallback(uint16_t code, void *record)
{
    if (!record) return RC_OK;
    switch (code) {
    case LOGIN_START: return DoLoginDialog(static_cast<loginStart_t *>(record));
    case LOGIN_PASSWORD_EXPIRED: return DoPasswordExpDialog(static_cast<loginNewPassword_t *>(record));
    case LOGIN_PASSWORD: {
        auto *rec = static_cast<loginPassword_t *>(record);
        return DoPassword(rec->nodeName, rec->password, static_cast<uint16_t>(rec->passwordCap + 1));
    }
    case LOGIN_NEW_PASSWORD: return DoNewPassword(static_cast<loginNewPassword_t *>(record));
    case LOGIN_REGISTER: return DoOpenRegDialog(static_cast<loginRegister_t *>(record));
    case LOGIN_MESSAGE: DoMessage(static_cast<const loginMessage_t *>(record)); return RC_OK;
    case LOGIN_SIGNED_ON: DoLoginSuccessful(static_cast<const loginSignedOn_t *>(record)); return RC_OK;
    case LOGIN_CONNECTION_INFO: DoConnectionInfo(static_cast<const loginConnInfo_t *>(record)); return RC_OK;
    default: return RC_OK;
    }
}
