// Default sign-on hook of the core, for programs that talk to no user: it asks nobody. It stands with the
// session layer, whose sign-on records it reads; programs that prompt define a strong one.
#include "common/com/sesscntl.h"
#include "common/ut/hooks.h"
#include "common/ut/vrktypes.h"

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
