// Default yield hook of the core: does nothing. Programs that must stay responsive define a strong one.
#include "common/ut/hooks.h"

__attribute__((weak)) void SwitchProcess(int) {}
