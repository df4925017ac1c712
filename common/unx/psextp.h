// Password-access record: the rights the program started with and whether it may handle the node's stored
// password itself. One per process, kept in the system information block.
#pragma once
#include <cstdint>
#include <sys/types.h>

struct psExtP_t {
    uid_t savedruid;        // real user id at start
    uid_t savedFileuid;     // owner of the program file
    gid_t savedFilegid;     // group of the program file
    uint32_t nestCount;     // nesting count of raised rights
    uint32_t setFileUID;    // the program runs set-user-id
    uint32_t needSwitchUID; // rights must be switched around file access
    uint32_t pswdAuthorized;// may read and store the node's password without the trusted agent
};
