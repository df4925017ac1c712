// Password work of the sign-on: replacing an expired password (generated into the password file, or typed by
// the user), registering an unknown node when the server allows it, and changing the password on request.
// Each signs on under a temporary client type and puts the session's own type back afterwards.
#include "common/com/sessctlp.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/curtrv.h"
#include "common/cu/cusess.h"
#include "common/cu/cuverb.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"
#include "common/unx/pswdf.h"
#include "common/unx/pswdfi.h"
#include "common/ut/hooks.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include <cstdio>
#include <cstring>

namespace {

// Has the new password written to the password file; the user learns when that failed.
void storePassword(Sess_o *sess)
{
    pswdFI_t *object = static_cast<pswdFI_t *>(sess->sessGetpswdFIp(sess));
    if (!object) return;
    pswdFIsetWritePswd(object);
    scPasswordFileCleanUp(sess);
}

// Asks for a new password (code 2 or 4) into newPassword (65 bytes) -> the callback's answer; on any answer
// but 0 the buffer is wiped.
int askNewPassword(Sess_o *sess, uint16_t code, char *newPassword)
{
    loginNewPassword_t rec{};
    rec.nodeName = sess->sessGetString(sess, SESS_STR_NODENAME);
    rec.password = sess->sessGetPasswordAddr(sess);
    rec.newPassword = newPassword;
    rec.newPasswordCap = LOGIN_TEXT_CAP;
    int rc = gsLoginCallback(code, &rec);
    if (rc != 0) utWipe(newPassword, SESS_NAME_SIZE);
    newPassword[SESS_PASSWORD_MAX] = 0;
    return rc;
}

// Does a refused change end the call with 137 even when the sign-on after it succeeds? The programming
// interface and the agent report it so; the command-line client too, whose exit status would otherwise say that
// a change the server refused was made. The window client has told the user already and goes on.
bool refusalIsReturned(uint32_t programType)
{
    return programType == CLIENT_API || programType == CLIENT_DIAGENT || programType == CLIENT_BACKUP;
}

} // namespace

int PasswordExpired(Sess_o *sess)
{
    int rc = sess->sessGetpswdFIp(sess) ? sess->passwordExpiredGenerate(sess) : PasswordExpiredPrompt(sess);
    if (rc != RC_OK) {
        scMessage(sess, LOGIN_MSG_PSWD_NOT_CHANGED, nullptr);
        return rc;
    }
    scMessage(sess, LOGIN_MSG_PSWD_CHANGED, nullptr);
    sess->sessClose(sess);
    return OpenSess(sess);
}

int PasswordExpiredGenerate(Sess_o *sess)
{
    const uint8_t saved = sess->sessGetUint8(sess, SESS_U8_CLIENTTYPE);
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, CT_NODE_UPDATE_VERIFIER);

    int rc = OpenSess(sess);
    if (rc != RC_OK) {
        sess->sessClearPassword(sess);
        // Only a password the server refused goes; a lost connection leaves the stored one for the next run.
        if (rc == RC_AUTH_FAILURE) psDeletePasswordFile(sess);
    } else {
        char newPassword[9] = {};
        rc = pswdFGeneratePswd(newPassword);
        if (rc == RC_OK) rc = pswdFGetPassword(sess);
        if (rc == RC_OK) rc = cuUpdVerifier(sess, newPassword);
        if (rc == RC_OK) {
            sess->sessSetPassword(sess, newPassword);
            pswdFI_t *object = static_cast<pswdFI_t *>(sess->sessGetpswdFIp(sess));
            pswdFIsetMailPswd(object);
            storePassword(sess);
        }
        utWipe(newPassword, sizeof newPassword);
    }
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, saved);
    return rc;
}

int PasswordExpiredPrompt(Sess_o *sess)
{
    uint32_t programType;
    int rc = scProgramType(sess, &programType);
    if (rc != RC_OK) return rc;
    if (programType != CLIENT_API && psGetpswdA() == 0) {
        char text[NL_MSG_MAX];
        text[0] = 0;
        nlsprintf(text, 1831);
        fputs(text, stderr);
        return RC_AUTH_FAILURE;
    }

    char newPassword[SESS_NAME_SIZE] = {};
    rc = askNewPassword(sess, LOGIN_PASSWORD_EXPIRED, newPassword);
    if (rc != 0) return rc;

    const uint8_t saved = sess->sessGetUint8(sess, SESS_U8_CLIENTTYPE);
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, scUpdateType(saved));
    rc = OpenSess(sess);
    if (rc == RC_OK) rc = cuUpdVerifier(sess, newPassword);
    if (rc == RC_OK) sess->sessSetPassword(sess, newPassword);
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, saved);
    utWipe(newPassword, sizeof newPassword);
    return rc;
}

int OpenRegistration(Sess_o *sess)
{
    if (psGetpswdA() == 0) {
        scMessage(sess, LOGIN_MSG_REG_NEEDS_AUTHORITY, nullptr);
        return RC_NODE_NOT_REGISTERED;
    }
    clientOptions *options = sess->sessGetOptions(sess);
    char contact[LOGIN_CONTACT_CAP + 1] = {};
    loginRegister_t rec{};
    rec.nodeName = options->machineName;
    rec.password = sess->sessGetPasswordAddr(sess);
    rec.passwordCap = LOGIN_TEXT_CAP;
    rec.contact = contact;
    rec.contactCap = LOGIN_CONTACT_CAP;
    if (gsLoginCallback(LOGIN_REGISTER, &rec) == RC_ABORT_BY_USER) {
        sess->sessClose(sess);
        sess->sessTerminate(sess);
        return RC_ABORT_BY_USER;
    }
    // The form may have changed the name; the node registers under the name it shows.
    sess->sessSetString(sess, SESS_STR_NODENAME, options->machineName);

    const uint8_t saved = sess->sessGetUint8(sess, SESS_U8_CLIENTTYPE);
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, CT_OPEN_REGISTRATION);
    int rc = OpenSess(sess);
    if (rc == RC_OK) rc = cuOpenReg(sess, sess->sessGetPasswordAddr(sess), contact);
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, saved);
    sess->sessClose(sess);
    if (rc != RC_OK) {
        scMessage(sess, LOGIN_MSG_REG_FAILED, nullptr);
        return rc;
    }
    storePassword(sess);
    return OpenSess(sess);
}

int NewPassword(Sess_o *sess, const char *oldPassword, const char *newPassword)
{
    uint32_t programType;
    int rc = scProgramType(sess, &programType);
    if (rc != RC_OK) return rc;
    optionObject *object = scOptionObject(sess);
    const bool nodeNameSet = optNodeNameGiven(object);
    if (psGetpswdA() == 0 && !nodeNameSet) {
        scMessage(sess, LOGIN_MSG_CHANGE_NEEDS_AUTHORITY, nullptr);
        return RC_AUTH_FAILURE;
    }
    // A longer password would be cut to another one without the user knowing.
    if (newPassword && strlen(newPassword) > SESS_PASSWORD_MAX) return RC_PASSWORD_LENGTH;

    if (oldPassword && *oldPassword) sess->sessSetPassword(sess, oldPassword);
    else sess->sessClearPassword(sess);
    char requested[SESS_NAME_SIZE] = {};
    utCopyText(requested, newPassword);

    rc = askNewPassword(sess, LOGIN_NEW_PASSWORD, requested);
    if (rc != 0) return rc;

    sess->sessClose(sess);
    const uint8_t saved = sess->sessGetUint8(sess, SESS_U8_CLIENTTYPE);
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, scUpdateType(saved));
    // The update signs on with the password the caller gave; the sign-on after it takes the session's own
    // source again, so that a refused change leaves a stored password in use (and in its file).
    const sessOp_t ownSource = sess->getPassword;
    if (sess->sessIsUninit(sess)) {
        sess->getPassword = GetPassword;
        scFillStartUp(sess);
        rc = sess->sessInit(sess);
        if (rc != RC_OK) {
            sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, saved);
            sess->getPassword = ownSource;
            utWipe(requested, sizeof requested);
            return rc;
        }
    }

    char current[SESS_NAME_SIZE] = {};
    utCopyText(current, oldPassword ? oldPassword : "");

    rc = OpenSess(sess);
    if (rc == RC_OK) {
        // With a password file the sign-on took the stored password and let it go again once it had answered
        // the challenge: the update sends the current password the caller gave.
        const char *held = sess->sessGetPasswordAddr(sess);
        if ((!held || !*held) && current[0]) sess->sessSetPassword(sess, current);
        rc = cuUpdVerifier(sess, requested);
    }
    utWipe(current, sizeof current);
    const bool changed = rc == RC_OK;
    if (changed) {
        sess->sessSetPassword(sess, requested);
        storePassword(sess);
        scMessage(sess, LOGIN_MSG_PSWD_CHANGED, nullptr);
        if (sess->sessGetUint8(sess, SESS_U8_AUTHENTICATION) == 0) scMessage(sess, LOGIN_MSG_AUTH_OFF, nullptr);
    } else {
        sess->sessClearPassword(sess);
        scMessage(sess, LOGIN_MSG_PSWD_NOT_CHANGED, nullptr);
        if (refusalIsReturned(programType)) rc = RC_AUTH_FAILURE;
    }
    utWipe(requested, sizeof requested);

    sess->sessClose(sess);
    sess->getPassword = ownSource;
    if (saved == 0) return sess->sessTerminate(sess);
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, saved);
    int logon = Logon(sess);
    return !changed && refusalIsReturned(programType) ? RC_AUTH_FAILURE : logon;
}
