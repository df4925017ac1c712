// The sign-on callback of the window client. A node name with a generated password, or a password that is
// already known (given on the command line or stored), needs no dialog at the start of a sign-on; everything
// else is asked in a dialog. Notices of the session layer are shown in message boxes by kind.
#include "client/comgui/dcglogin.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dlogin.h"
#include "common/com/sesscntl.h"
#include "common/nls/nlmsg.h"
#include "common/ut/hooks.h"
#include <cstdio>

namespace {

// The buffers of the records hold their capacity and the terminator.
unsigned short bufferSize(uint16_t capacity) { return static_cast<unsigned short>(capacity + 1); }

int start(loginStart_t *rec)
{
    if (!rec) return 0;
    const bool named = rec->nodeName && rec->nodeName[0];
    if (named && rec->prompted == 0) return 0;
    if (rec->password && rec->password[0]) return 0;
    return DoLoginDialog(rec->nodeName, bufferSize(rec->nodeNameCap), nullptr, 0, 0, rec->password,
                         bufferSize(rec->passwordCap), rec->prompted ? bTrue : bFalse);
}

int newPassword(loginNewPassword_t *rec, bool expired)
{
    if (!rec) return RC_ABORT_BY_USER;
    // The old password is the session's own password field, which the dialog fills with what the user typed.
    char *old = const_cast<char *>(rec->password);
    char *node = const_cast<char *>(rec->nodeName);
    const unsigned short size = bufferSize(rec->newPasswordCap);
    return expired ? DoPasswordExpDialog(node, old, rec->newPassword, size)
                   : DoNewPassword(node, old, rec->newPassword, size);
}

// The text of a message with one insert, in an information box.
void informWith(int message, const char *insert)
{
    char text[NL_MSG_MAX] = "";
    if (nlsprintf(text, message, insert ? insert : "") == 0) {
        msgAlertBoxNLS(static_cast<unsigned short>(message), MSGBOX_INFO, nullptr);
        return;
    }
    msgAlertBoxString(text, MSGBOX_INFO, nullptr);
}

void message(const loginMessage_t *rec)
{
    if (!rec) return;
    switch (rec->kind) {
    case LOGIN_MSG_REG_NEEDS_AUTHORITY: msgAlertBoxNLS(NLMSG(5001), MSGBOX_WARNING, nullptr); break;
    case LOGIN_MSG_REG_FAILED: msgAlertBoxNLS(NLMSG(5002), MSGBOX_WARNING, nullptr); break;
    case LOGIN_MSG_PSWD_NOT_CHANGED: msgAlertBoxNLS(NLMSG(5000), MSGBOX_WARNING, nullptr); break;
    case LOGIN_MSG_PSWD_CHANGED: msgAlertBoxNLS(NLMSG(5143), MSGBOX_INFO, nullptr); break;
    case 8: msgAlertBoxString(DGuiUtil::ciGetNLSMessage(NLMSG(15528)), MSGBOX_INFO, nullptr); break;
    case 9: msgAlertBoxString(DGuiUtil::ciGetNLSMessage(NLMSG(15529)), MSGBOX_INFO, nullptr); break;
    case LOGIN_MSG_CHANGE_NEEDS_AUTHORITY: msgAlertBoxNLS(NLMSG(5157), MSGBOX_WARNING, nullptr); break;
    case LOGIN_MSG_PSWD_FILE_NOT_WRITTEN: informWith(NLMSG(1834), rec->fileName); break;
    default: break;
    }
}

int answer(uint16_t code, void *record)
{
    switch (code) {
    case LOGIN_START: return start(static_cast<loginStart_t *>(record));
    case LOGIN_PASSWORD_EXPIRED: return newPassword(static_cast<loginNewPassword_t *>(record), true);
    case LOGIN_PASSWORD: {
        auto *rec = static_cast<loginPassword_t *>(record);
        if (!rec) return RC_ABORT_BY_USER;
        return DoPassword(const_cast<char *>(rec->nodeName), rec->password, bufferSize(rec->passwordCap));
    }
    case LOGIN_NEW_PASSWORD: return newPassword(static_cast<loginNewPassword_t *>(record), false);
    case LOGIN_REGISTER: {
        auto *rec = static_cast<loginRegister_t *>(record);
        if (!rec) return RC_ABORT_BY_USER;
        return DoOpenRegDialog(rec->nodeName, rec->password, bufferSize(rec->passwordCap), rec->contact,
                               bufferSize(rec->contactCap));
    }
    case LOGIN_MESSAGE: message(static_cast<const loginMessage_t *>(record)); return 0;
    case LOGIN_SIGNED_ON: return 0; // the sign-on summary is not shown
    case LOGIN_CONNECTION_INFO: DoConnectionInfo(static_cast<const loginConnInfo_t *>(record)); return 0;
    default: return 0;
    }
}

} // namespace

int cgLoginCallback(uint16_t code, void *record)
{
    int rc = answer(code, record);
    SwitchProcess(0);
    return rc;
}
