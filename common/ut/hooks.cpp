// Default hooks of the core: a yield hook that does nothing and a sign-on hook that asks nobody. Programs
// that must stay responsive or talk to a user define strong ones.
#include "common/ut/hooks.h"
#include "common/com/sesscntl.h"
#include "common/ut/vrktypes.h"

__attribute__((weak)) void SwitchProcess(int) {}

// With nobody to ask, no password can be had, a registration is given up, a refused administrator is not
// tried again, and every notice is passed over.
__attribute__((weak)) int gsLoginCallback(uint16_t code, void *record)
{
    switch (code) {
    case LOGIN_PASSWORD_EXPIRED:
    case LOGIN_PASSWORD:
    case LOGIN_NEW_PASSWORD: return RC_AUTH_FAILURE;
    case LOGIN_REGISTER: {
        const auto *form = static_cast<const loginRegister_t *>(record);
        return form && form->contact ? RC_ABORT_BY_USER : RC_OK;
    }
    default: return RC_OK;
    }
}
