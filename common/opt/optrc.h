// Return codes of the options layer (option rules and files, include/exclude statements, server options, the
// policy set), checked against the runtime's (common/ut/vrkrc.h).
#pragma once
#include "common/ut/vrkrc.h"

// X(name, value): the options layer's codes.
#define VRK_RC_OPTIONS(X)                                                                                              \
    X(RC_OPT_ENV_UNSET, 144) /* ${NAME} names a variable that is not set */                                            \
    X(RC_OPT_OPTFILE, 292)   /* OPTFILE, taken without validation */                                                   \
    X(RC_OPT_QUOTE, 402)                                                                                               \
    X(RC_OPT_USER_OK, 403)                                                                                             \
    X(RC_OPT_USER_DENIED, 404)                                                                                         \
    X(RC_OPT_NO_SERVER_ADDR, 405)                                                                                      \
    X(RC_OPT_FILE_OPEN, 406)                                                                                           \
    X(RC_OPT_NODENAME_CHAR, 407)                                                                                       \
    X(RC_OPT_NODENAME_SAME, 408)                                                                                       \
    X(RC_OPT_NO_STANZA, 409)                                                                                           \
    X(RC_OPT_NOT_GLOBAL, 410)                                                                                          \
    X(RC_IE_PATTERN, 411)                                                                                              \
    X(RC_IE_INCOMPLETE, 412)                                                                                           \
    /* server options refused by the precedence rules */                                                               \
    X(RC_OPT_NOT_ADMINISTERED, 417)                                                                                    \
    X(RC_OPT_LOCAL_VALUE, 418)                                                                                         \
    X(RC_OPT_IEFILE_OPEN, 420)                                                                                         \
    /* the policy-set answer */                                                                                        \
    X(RC_PS_DUP_BACKUP_CG, 181)                                                                                        \
    X(RC_PS_DUP_ARCHIVE_CG, 182)                                                                                       \
    X(RC_PS_NO_DEFAULT, 183)                                                                                           \
    X(RC_PS_ARCHMC_UNKNOWN, 187)                                                                                       \
    X(RC_PS_DIRMC_UNKNOWN, 189)                                                                                        \
    X(RC_PS_DIRMC_NO_BACKUP_CG, 190)

// Keeps the options layer's return codes in one table, so that the constants and the list checked
// for clashes cannot drift apart. VRK_RC_OPTIONS is expanded here with VRK_RC_CONST for the named
// codes and again below with VRK_RC_ROW, behind the runtime's own rows, to fill vrkOptionsCodes. A
// new code therefore needs one X line and nothing else. The numbers are quoted in the headers of
// the functions that return them, such as 417 and 418 for optApplyServerOption, so a changed value
// has to be changed there too.
VRK_RC_OPTIONS(VRK_RC_CONST)

inline constexpr vrkRc_t vrkOptionsCodes[] = {VRK_RC_RUNTIME(VRK_RC_ROW) VRK_RC_OPTIONS(VRK_RC_ROW)};
// Runs while compiling, so a clash stops the build instead of letting a caller mistake one result
// for another. The runtime's rows are in the array as well: a new code here must differ from
// theirs and not just from the list above. An X line with 417, for example, would fail because
// RC_OPT_NOT_ADMINISTERED has that number. The X lines stand in groups and not in ascending order,
// so look through the whole list for a free number.
static_assert(vrkRcUnique(vrkOptionsCodes, {}), "two return codes of the options layer or below share a number");
