// Test support: a root-owned installation of the trusted agent in a scratch directory, as root would lay it
// out: the agent copied there as a set-user-id program of the super-user, the system option file, the message
// repository and the password directory root's, and the node's stored passwords; and the ordinary user's
// client whose session the agent serves. Only the super-user can build an installation; the tests that need
// one skip otherwise.
#pragma once
#include "common/com/sessobj.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/unx/pswdf.h"
#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tcainstall {

inline std::string binaryDir()
{
    const char *bin = getenv("VRK_BINARY_DIR");
    return std::string(bin && *bin ? bin : VRK_BINARY_DIR);
}

// A directory of the super-user with the mode given (made with its parents).
inline bool rootDirectory(const std::string &path, mode_t mode)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return chown(path.c_str(), 0, 0) == 0 && chmod(path.c_str(), mode) == 0;
}

// A file of the super-user with the text and mode given.
inline bool rootFile(const std::string &path, const std::string &text, mode_t mode)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) return false;
    }
    return chown(path.c_str(), 0, 0) == 0 && chmod(path.c_str(), mode) == 0;
}

// Copies a file of the build into the installation as the super-user's, with the mode given.
inline bool rootCopy(const std::string &from, const std::string &to, mode_t mode)
{
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec && chown(to.c_str(), 0, 0) == 0 && chmod(to.c_str(), mode) == 0;
}

// The agent and the message repository of the build into dir (which ends in "/"): the agent set-user-id root.
inline bool installAgent(const std::string &dir)
{
    return rootCopy(binaryDir() + "/helpers/vrktca", dir + "vrktca", 04755) &&
           rootCopy(binaryDir() + "/vrcameng.txt", dir + "vrcameng.txt", 0644);
}

// The node's password stored for a server in the password file at path, encrypted under this host's key.
inline bool storePassword(const std::string &path, const char *password)
{
    unsigned char key[8];
    psSetUpDesKey(key);
    return pswdWriteFile(path.c_str(), "password file\n", password, key, 1, 0, 0) == 0;
}

// The password stored at path, empty when there is none.
inline std::string storedPassword(const std::string &path)
{
    unsigned char key[8];
    psSetUpDesKey(key);
    char password[PS_PSWD_MAX + 1] = "";
    if (pswdReadFile(path.c_str(), key, password) != 0) return "";
    return password;
}

// The user's side: core, messages and options for a stanza and node, and a session whose password only the
// agent in agentDir may read (the agent starts with the session's initialisation).
struct Client {
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;
};
inline Client newClient(const std::string &agentDir, const std::string &repository, const std::string &errorLog,
                        const std::string &stanza, const std::string &node, int port)
{
    Client c;
    vrGetSystemInfo();
    char *self = static_cast<char *>(malloc(PATH_MAX));
    ssize_t n = readlink("/proc/self/exe", self, PATH_MAX - 1);
    self[n > 0 ? n : 0] = 0;
    gosSystemInfo.pswdAccess = psExtPConstructor(self);
    gosSystemInfo.identity = strdup(agentDir.c_str());
    if (!getNlsGlobalObjectHandle()->nlsPrivDataP) newNlsGlobalObject(nullptr);
    nlinit(repository.c_str(), 50, errorLog.c_str());
    c.options = new_optionObject(CLIENT_BACKUP, nullptr);
    optionObjectP = c.options;
    clientOptions *o = c.options->optP;
    strcpy(o->tcpServerAddr, "127.0.0.1");
    o->tcpPortNum = port;
    o->commMethod = 1;
    snprintf(o->machineName, sizeof o->machineName, "%s", node.c_str());
    snprintf(o->serverName, sizeof o->serverName, "%s", stanza.c_str());
    o->passwordAccess = 1;
    c.sess = new_SessionObject(o);
    return c;
}

} // namespace tcainstall
