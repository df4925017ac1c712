// Password file of the node: where it lives, its format (a header line, then chunks of up to 8 password
// characters each encrypted on its own under a key built from the host name), its safe replacement on disk,
// and generated passwords. The session-level calls build on these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// Modulus of the host-name product behind the file key. Files written and read by this system depend on it.
constexpr int PS_KEY_MODULUS = 99999989;
// Longest password the file holds (the session's password field).
constexpr int PS_PSWD_MAX = 64;
// Longest file name, terminator excluded; the last 12 characters stay free for the hashed server name.
constexpr int PS_PSWD_PATH_MAX = 1023;
constexpr int PS_PSWD_SUFFIX_ROOM = 12;
// Directory of the password file when the program's own rights decide it.
constexpr const char *PS_PSWD_SYSTEM_DIR = "/etc/zoma/";

// Return codes of the file calls.
enum : int { PS_PSWD_NO_FILE = 168 };

// Writes the 8-byte DES key of the password file.
void psSetUpDesKey(unsigned char key[8]);

// The file name from the options PASSWORDDIR and SERVERNAME (either may be null or empty), VRK_DIR, the
// program's directory and its rights; *needAgent becomes 1 when only the trusted agent may use the file.
// -> 0, or 109 when the name would not fit PS_PSWD_PATH_MAX - PS_PSWD_SUFFIX_ROOM characters.
int pswdFileName(const char *passwordDir, const char *serverName, char *nameOut, size_t outSize, uint32_t *needAgent);

// Completes a file name that ends in "/" with the hashed server name and ".PWD" (nameOut must have room for
// PS_PSWD_SUFFIX_ROOM more characters). -> 1 when it was completed, else 0.
int pswdAddServerName(char *name, const char *serverName);

// Replaces the file at path with the header line and the password's chunks: a new file (mode 0600 from its
// creation, never through a link) under a temporary name in the same directory, renamed over the old one
// once complete. With changeOwner the file gets uid and gid. -> 0, or -1 with errno set.
int pswdWriteFile(const char *path, const char *headerLine, const char *password, const unsigned char key[8],
                  int changeOwner, uid_t uid, gid_t gid);

// Reads the password (at most PS_PSWD_MAX characters, terminated) -> 0; 168 when the file cannot be opened;
// 102 when the cipher object cannot be made.
int pswdReadFile(const char *path, const unsigned char key[8], char password[PS_PSWD_MAX + 1]);

// Mails a new password: message 11332 with the file name from its last "/" on and the password, written to
// the mail program (run by the shell) in a child that has given up every right but the real user's. Failures
// are logged by the child. -> the child's process id (collected by the process's child reaper), or -1.
pid_t pswdMailPassword(const char *mailProgram, const char *fileName, const char *password);

// From now on the mail child runs the mail program with these fixed ids (no supplementary groups) in
// surroundings of its own, instead of with the real user's ids and the process's: an environment of PATH,
// IFS and HOME alone, umask 077, the root directory, /dev/null as standard input, output and error, no other
// descriptor and every signal at its default. For a process whose real user is not the one the password is
// kept from (the trusted agent, whose real user is its caller); it must mail with the super-user's rights.
void pswdSetMailIdentity(uid_t uid, gid_t gid);

// A new password of 8 characters from "A-Z0-9_.-+&" and a terminator, drawn from the kernel's random source.
// -> 0, or 131 when that source fails.
int pswdFGeneratePswd(char buffer[9]);
