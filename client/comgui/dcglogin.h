// The window client's answers to the session layer during sign-on: each request of the sign-on hook becomes
// one of the modal sign-on dialogs (client/unx/dlogin.h) or a message box, and the dialog's answer goes back
// to the session layer. vrk's gsLoginCallback hands every call here.
#pragma once
#include <cstdint>

// The answer to one request (the codes and records of common/com/sesscntl.h): 0, or 101 when the user
// cancelled a dialog. After every request the display is brought up to date, so that a closed dialog is gone
// from the screen before the session layer talks to the server again.
int cgLoginCallback(uint16_t code, void *record);
