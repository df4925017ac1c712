// Session verbs: the sign-on dialogue (Identify and IdentifyResp, SignOn, SignOnEnhanced and their answers,
// the administrator sign-on, the SignOnAuth exchange and AuthResult), Ping, and the password update. Builders
// send through the session's send slot; parsers receive through its receive slot, check the verb's type, its
// fixed part and every variable field against the verb's length, and store what it carries in the session.
#pragma once
#include <cstdint>

struct Sess_o;

// Capacity of the data of a SignOnAuth the client sends.
constexpr uint32_t CU_SIGNONAUTH_DATA_MAX = 56;

int cuIdentify(Sess_o *sess);
int cuIdentifyResp(Sess_o *sess);
// Sends Ping and reads the answer, which must be Ping.
int cuPing(Sess_o *sess);
// SignOn: node name and owner longer than 64 characters are refused (109); the platform name and the language
// are cut to 64.
int cuSignOn(Sess_o *sess);
int cuSignOnEnhanced(Sess_o *sess);
// -> 0, 50 plus the server's result for a refused sign-on, 136 for another verb.
int cuSignOnResp(Sess_o *sess);
int cuSignOnEResp(Sess_o *sess);
// The password (passwordLength bytes, at most 64) is converted and encrypted in place in the caller's buffer.
int cuSignOnAsAdmin(Sess_o *sess, const char *name, char *password, uint16_t passwordLength);
int cuSignOnAsAdminResp(Sess_o *sess);
// Sends SignOnAuth with length bytes of data (at most 56).
int cuSignOnAuth(Sess_o *sess, const unsigned char *data, uint16_t length);
// Receives SignOnAuth: *length gives the capacity of out and returns the data's length; data that would not
// fit is refused with 136.
int cuGetSignOnAuth(Sess_o *sess, unsigned char *out, uint32_t *length);
// -> 0 when the server accepted the authentication, 137 when not.
int cuGetAuthResult(Sess_o *sess);
// The password update from the session's password to newPassword in a transaction of its own -> 0, 113 for a
// password empty or too long (nothing sent), the server's abort reason, or a communication code.
int cuUpdVerifier(Sess_o *sess, char *newPassword);
int cuSendVerUpdVerb(Sess_o *sess, const void *oldPassword, uint16_t oldLength, const void *newPassword,
                     uint16_t newLength);
