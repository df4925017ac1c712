// vrkadmc's answers to the session layer during sign-on (its gsLoginCallback): the administrator's name, the
// password and new passwords asked at the terminal without echo, the sign-on notices and the signed-on data.
// Prompts and notices go to standard error, so that standard output can be redirected.
#pragma once
#include <cstdint>

struct loginStart_t;
struct loginPassword_t;
struct loginNewPassword_t;
struct loginRegister_t;
struct loginSignedOn_t;

// Results besides 0: no password (empty, or the process cannot prompt) and a password that could not be read.
enum : int { ADM_LOGIN_NO_PASSWORD = 137, ADM_LOGIN_READ_FAILED = 173 };

int DoLoginDialog(loginStart_t *record);
int DoPasswordExpDialog(loginNewPassword_t *record);
int DoPassword(const char *name, char *password, uint16_t maximum);
int DoNewPassword(loginNewPassword_t *record);
int GetNewPassword(char *buffer, uint16_t maximum, unsigned promptMsg);
int DoOpenRegDialog(loginRegister_t *record);
int DoLoginSuccessful(loginSignedOn_t *record);
