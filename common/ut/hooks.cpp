// Default yield hook of the core: it does nothing. Programs that must stay responsive define a strong one.
// The sign-on hook's default reads the session's records and so stands with the session (common/com/sesshook.cpp).
#include "common/ut/hooks.h"

__attribute__((weak)) void SwitchProcess(int) {}
