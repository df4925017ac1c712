// The trusted agent's installation: the directory of the running agent program, which must be the
// super-user's and changeable by no one else, and in it the system option file vrk.sys and the message
// repository. The agent takes from vrk.sys only what it needs for the caller's stanza, with a reader of its own.
#pragma once
#include "common/opt/optobj.h"
#include <cstdint>
#include <string>
#include <sys/stat.h>

// Why the installation cannot be used.
enum TcaInstallFault : int {
    TCA_INST_OK = 0,
    TCA_INST_UNTRUSTED,  // the directory or file is not the super-user's, or group or others may change it
    TCA_INST_UNREADABLE, // the file cannot be opened or read (errno in the result)
    TCA_INST_NO_STANZA,  // the file has no stanza for the caller's server
    TCA_INST_BAD_LINE,   // a line of the stanza cannot be used (line and keyword in the result)
    TCA_INST_NO_ADDRESS, // the stanza names no server address
};

struct TcaInstallResult {
    TcaInstallFault fault = TCA_INST_OK;
    int err = 0;         // for TCA_INST_UNREADABLE
    uint32_t line = 0;   // for TCA_INST_BAD_LINE
    std::string keyword; // for TCA_INST_BAD_LINE
    std::string stanza;  // the stanza used (upper case), or the one asked for when none was found
};

// A directory or file the agent may trust: the super-user's, and writable by neither group nor others.
bool tcaTrusted(const struct stat &st);

// The directory of the program whose kernel path is selfPath, with its trailing "/", opened (O_PATH) into
// *dirFd and checked: trusted, and holding the running program itself. -> TCA_INST_OK or TCA_INST_UNTRUSTED.
TcaInstallFault tcaOpenInstallDir(const std::string &selfPath, std::string *dir, int *dirFd);

// The bytes of a trusted regular file of the directory (at most 1 MiB), read through dirFd without following a
// link; *st receives what the open file is. Run with the rights that may read the file.
TcaInstallResult tcaReadTrustedFile(int dirFd, const char *name, std::string *text, struct stat *st);

// The stanza of the system option file text for the caller's server (wanted; empty: DEFAULTSERVER, else the
// first stanza), as the client picks it, and from it the values the agent uses, validated by the option
// table's rules into out (a fresh options object of the caller's client type): the password directory, the
// mail program, the server's address and port and the communication options. Nothing else of the file is read,
// nothing is traced or logged.
TcaInstallResult tcaReadStanza(const std::string &text, const char *wanted, optionObject *out);
