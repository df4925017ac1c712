// Session control: turns a created session into a signed-on, authenticated connection and keeps it so.
// Identify, SignOn (and SignOnEnhanced when the server offers it), the challenge exchange keyed by the node
// password, AuthResult; expired passwords, open registration, password changes, re-opening a lost session.
// Every user dialogue goes through the program's gsLoginCallback with the records declared here.
#pragma once
#include "common/com/sessrc.h"
#include "common/ut/nfdate.h"
#include <cstdint>

struct Sess_o;

// Return codes of the sign-on besides the shared ones (a refused sign-on gives 50 plus the server's result):
// RC_PASSWORD_EXPIRED, RC_NODE_NOT_REGISTERED, RC_REOPEN_REFUSED and RC_REOPEN_FAILED of common/com/sessrc.h.

// Sign-on client types (session uint8 19).
enum : uint8_t {
    CT_OPEN_REGISTRATION = 2,
    CT_NODE_UPDATE_VERIFIER = 3,
    CT_BACKUP_CLIENT = 4,
    CT_SCHEDULED_CLIENT = 5,
    CT_ADMIN_CONSOLE = 6,
    CT_ADMIN_CLIENT = 7,
    CT_ADMIN_UPDATE_VERIFIER = 8,
    CT_ADMIN_MOUNT = 10,
};
// Types below this one sign on a node; the others an administrator.
constexpr uint8_t CT_FIRST_ADMIN_TYPE = 6;

// Codes of the sign-on callback.
enum : uint16_t {
    LOGIN_START = 1,
    LOGIN_PASSWORD_EXPIRED = 2,
    LOGIN_PASSWORD = 3,
    LOGIN_NEW_PASSWORD = 4,
    LOGIN_REGISTER = 5,
    LOGIN_MESSAGE = 6,
    LOGIN_SIGNED_ON = 7,
    LOGIN_CONNECTION_INFO = 8,
};

// Message kinds of LOGIN_MESSAGE.
enum : uint16_t {
    LOGIN_MSG_REG_NEEDS_AUTHORITY = 1,
    LOGIN_MSG_REG_FAILED = 2,
    LOGIN_MSG_PSWD_NOT_CHANGED = 4,
    LOGIN_MSG_PSWD_CHANGED = 5,
    LOGIN_MSG_AUTH_OFF = 6,
    LOGIN_MSG_SIGNON_STARTS = 7,
    LOGIN_MSG_AUTH_FAILED = 10,
    LOGIN_MSG_CHANGE_NEEDS_AUTHORITY = 13,
    LOGIN_MSG_PSWD_FILE_NOT_WRITTEN = 14,
};

// Capacity of the name and password buffers of the records, terminator not counted, and of the contact text.
constexpr uint16_t LOGIN_TEXT_CAP = 64;
constexpr uint16_t LOGIN_CONTACT_CAP = 255;
constexpr uint32_t LOGIN_FILENAME_SIZE = 1024;

// The records, one per code, zero-filled before use. Text pointers are NUL-terminated strings or buffers the
// callback may fill up to their capacity.
struct loginStart_t { // 1: before the communication method is started
    char *nodeName;   // the NODENAME option's own field: a name written here is the one used
    uint16_t nodeNameCap;
    uint32_t reserved1;
    uint16_t reserved2;
    uint16_t reserved3;
    char *password; // holds the PASSWORD option value
    uint16_t passwordCap;
    uint32_t prompted; // 1 when the password is typed (PASSWORDACCESS is not GENERATE)
    void *clientUse;
};
struct loginPassword_t { // 3: a password is needed and the session holds none
    const char *nodeName;
    char *password; // the session's password field
    uint16_t passwordCap;
    void *clientUse;
};
struct loginNewPassword_t { // 2: the expired password is to be replaced; 4: a change was requested
    const char *nodeName;
    const char *password;
    char *newPassword; // for code 4 preset with the requested new password
    uint16_t newPasswordCap;
};
struct loginRegister_t { // 5: open registration, or the administrator's name and password were refused
    char *nodeName;
    char *password; // the session's password field
    uint16_t passwordCap;
    char *contact; // registration only; null for the administrator
    uint16_t contactCap;
};
struct loginMessage_t { // 6: a message to show
    const char *text;   // the node name for kinds 7 and 10, else null
    uint32_t reserved1;
    uint16_t kind;
    uint32_t reserved2;
    char fileName[LOGIN_FILENAME_SIZE]; // kind 14: the password file's name
};
struct loginSignedOn_t { // 7: the session is signed on
    uint32_t show;       // 1
    const char *serverName;
    const char *serverType;
    uint16_t version, release, level, sublevel;
    uint8_t compression;
    nfDate serverDate;
    nfDate authDate;
};
struct loginConnInfo_t { // 8: connection information was asked for
    const char *serverName;
    const char *serverType;
    const char *serverLevel;
    const char *lastAccess;
    const char *backDelete; // yes/no text of uint8 14
    const char *archDelete; // yes/no text of uint8 13
    const char *nodeName;
    const char *owner;
    const char *accessNode;
    const char *accessOwner;
};

// The whole sign-on: node name and password from the options and the callback, then open and negotiate with
// the replies to expired passwords, unknown nodes and wrong passwords -> 0 or a code.
int Logon(Sess_o *sess);
// The session's close (sign-off) and terminate.
int Logoff(Sess_o *sess);
int Disconnect(Sess_o *sess);
// True when the session is signed on and a Ping round trip succeeds.
bool IsConnected(Sess_o *sess);
// Signs on unless connected; with flag 1 also fetches the server's options and the policy set.
int CheckSession(Sess_o *sess, uint32_t flag);
// Open, negotiate, and an empty access owner becomes the owner.
int OpenSess(Sess_o *sess);

// Negotiation (slot 11) and its three steps, each closing the session when it fails.
int NegotiateSession(Sess_o *sess);
int scIdentifyTheSession(Sess_o *sess);
int scSignOnTheSession(Sess_o *sess);
int scAuthenticateTheSession(Sess_o *sess);
// The challenge exchange: a random session key and client nonce under the password key; the server must
// echo the nonce under the session key -> 0, 137 (the echo failed, the link is marked broken), 136, 102.
int Authenticate(Sess_o *sess);

// Slots 9 and 10: 0 when the session holds a password, else the callback's answer to LOGIN_PASSWORD.
int GetPassword(Sess_o *sess);

int PasswordExpired(Sess_o *sess);
// Slot 12: a generated password replaces the expired one and goes into the password file.
int PasswordExpiredGenerate(Sess_o *sess);
int PasswordExpiredPrompt(Sess_o *sess);
int OpenRegistration(Sess_o *sess);
int NewPassword(Sess_o *sess, const char *oldPassword, const char *newPassword);

// The callback's answer to LOGIN_CONNECTION_INFO.
int ConnectionInfo(Sess_o *sess);

// Steps of the re-open callback; it answers 140 to go on.
enum : int { REOPEN_ASK = 1, REOPEN_WAITING = 2, REOPEN_REFUSED = 3, REOPEN_DONE = 4, REOPEN_GAVE_UP = 5 };
typedef int (*reopenCallback_t)(Sess_o *sess, int step, void *argument, const char *text);
// Re-opens a session after a communication failure every COMMRESTARTINTERVAL seconds for at most
// COMMRESTARTDURATION minutes (9999: no limit) -> 0, 69, the callback's answer, a sign-on code, or 500.
int ReopenSess(Sess_o *sess, reopenCallback_t callback, void *argument);

// Initialise when uninitialised, then open without negotiating.
int scInitializeTheSession(Sess_o *sess);
// The administrator sign-on; the password (length bytes) is encrypted in place in the caller's buffer.
int scSignOnAsAdmin(Sess_o *sess, const char *name, char *password, uint16_t passwordLength);
