// Shared base types and return codes of the client core.
// Every subsystem returns plain integer codes; the names below are for the codes used across modules.
#pragma once
#include <cstdint>

enum vrBool_t : uint8_t { bFalse = 0, bTrue = 1 };

// Return codes shared by all subsystems.
enum : int {
    RC_OK = 0,
    RC_NOTHING_MATCHED = 2,
    RC_ABORT_BY_USER = 101,
    RC_NO_MEMORY = 102,
    RC_NOT_FOUND = 104,
    RC_ACCESS_DENIED = 106,
    RC_INVALID_ARG = 109,
    RC_MORE_DATA_END = 121, // end of a list or stream
    RC_UNKNOWN_ATTRIB_HDR = 122,
    RC_UNEXPECTED_ERRNO = 131,
    RC_UNSAFE_NAME = 134,  // a name from the server that would leave its directory ("", ".", ".." or a NUL in
                           // it, a path where one name belongs), or a directory on its way that is a link
    RC_PROTOCOL = 136,     // protocol or session-state error
    RC_AUTH_FAILURE = 137, // authentication failure or cannot prompt
    RC_CONTINUE = 140,
    RC_OBJ_DISAPPEARED = 152,
    RC_OBJ_CHANGED = 153,
    RC_COMM_UNAVAILABLE = 156,
    RC_INVALID_OPTION = 400,
};
