// Password file of the node. The key: the host name folded into a number whose "%8d" text is key and salt of
// the traditional crypt, 8 characters of the result being the DES key. The file: a header line and chunks
// {digit n, 8 encrypted bytes}, written whole under a temporary name and renamed, so no reader ever sees half.
#include "common/unx/pswdf.h"
#include "common/unx/psextp.h"
#include "common/nls/nlmsg.h"
#include "common/unx/pschild.h"
#include "common/unx/pscrypt.h"
#include "common/unx/psos.h"
#include "common/unx/unxrand.h"
#include "common/ut/des.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Initial value of every chunk's encryption; chunks are not chained to one another.
constexpr unsigned char kChunkIv[8] = {'Q', 'J', '7', 'R', 'X', '2', 'M', 'W'};
constexpr int CHUNK = 8;
constexpr int HEADER_MAX = 255;
constexpr char kPswdAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-+&";

bool writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// A new file next to path: O_EXCL and O_NOFOLLOW, so neither an old file nor a planted link is opened.
int createTemporary(const std::string &path, std::string &tempName)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char r[6];
        if (unxRandomBytes(r, sizeof r) != 0) return -1;
        char suffix[16];
        snprintf(suffix, sizeof suffix, ".%02x%02x%02x%02x%02x%02x", r[0], r[1], r[2], r[3], r[4], r[5]);
        tempName = path + suffix;
        int fd = open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The fixed identity of the mail child, when the process has one (pswdSetMailIdentity).
struct MailIdentity {
    bool fixed = false;
    uid_t uid = 0;
    gid_t gid = 0;
};
MailIdentity mailIdentity;

// The mail child's own ids and surroundings: nothing of the process's real user remains.
bool takeMailIdentity()
{
    if (setgroups(0, nullptr) != 0 || setgid(mailIdentity.gid) != 0 || setuid(mailIdentity.uid) != 0) return false;
    clearenv();
    setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
    setenv("HOME", "/", 1);
    umask(077);
    if (chdir("/") != 0) return false;
    int null = open("/dev/null", O_RDWR);
    if (null < 0) return false;
    for (int fd = 0; fd <= 2; ++fd)
        if (dup2(null, fd) < 0) return false;
    const long most = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (most > 0 && most < 65536 ? most : 65536); ++fd) close(fd);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    return true;
}

void syncDirectory(const std::string &path)
{
    std::string dir = path.substr(0, path.rfind('/') + 1);
    int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

} // namespace

void psSetUpDesKey(unsigned char key[8])
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);

    int32_t value = 1;
    for (const char *p = host; *p; ++p)
        value = static_cast<int32_t>(static_cast<int64_t>(value) * static_cast<signed char>(*p) % PS_KEY_MODULUS);

    char text[16];
    snprintf(text, sizeof text, "%8d", static_cast<int>(value));
    text[8] = 0;
    char crypted[PS_CRYPT_SIZE];
    psTradCrypt(text, text, crypted);
    memcpy(key, crypted + 2, 8);
    utWipe(crypted, sizeof crypted);
}

int pswdFileName(const char *passwordDir, const char *serverName, char *nameOut, size_t outSize, uint32_t *needAgent)
{
    if (!nameOut || outSize == 0 || !needAgent) return RC_INVALID_ARG;
    const psExtP_t *rec = gosSystemInfo.pswdAccess;
    const uid_t ruid = rec ? rec->savedruid : getuid();
    const bool setUid = rec && rec->setFileUID;
    const uid_t owner = rec ? rec->savedFileuid : 0;

    const char *vrkDir = getenv("VRK_DIR");
    std::string dir = vrkDir && *vrkDir ? vrkDir : (gosSystemInfo.identity ? gosSystemInfo.identity : "");
    *needAgent = 0;
    if (ruid == 0) {
        if (!(setUid && owner != 0)) dir = PS_PSWD_SYSTEM_DIR;
    } else if (!setUid) {
        *needAgent = 1;
        dir = PS_PSWD_SYSTEM_DIR;
    } else if (owner == 0) {
        dir = PS_PSWD_SYSTEM_DIR;
    }
    if (passwordDir && *passwordDir) dir = passwordDir;
    if (dir.empty() || dir.back() != '/') dir += '/';
    if (serverName) dir += serverName;

    const size_t limit = static_cast<size_t>(PS_PSWD_PATH_MAX - PS_PSWD_SUFFIX_ROOM);
    if (dir.size() > limit || dir.size() + 1 > outSize) return RC_INVALID_ARG;
    memcpy(nameOut, dir.c_str(), dir.size() + 1);
    return RC_OK;
}

int pswdAddServerName(char *name, const char *serverName)
{
    size_t n = name ? strlen(name) : 0;
    if (n == 0 || name[n - 1] != '/') return 0;
    char hashed[9];
    utGenerateHashedName(serverName ? serverName : "", hashed);
    memcpy(name + n, hashed, 8);
    memcpy(name + n + 8, ".PWD", 5);
    return 1;
}

int pswdWriteFile(const char *path, const char *headerLine, const char *password, const unsigned char key[8],
                  int changeOwner, uid_t uid, gid_t gid)
{
    if (!path || !*path || !password || !key) {
        errno = EINVAL;
        return -1;
    }
    const size_t length = strlen(password);
    if (length > static_cast<size_t>(PS_PSWD_MAX)) {
        errno = EINVAL;
        return -1;
    }
    CryptObj *crypt = new_CryptObj();
    if (!crypt) {
        errno = ENOMEM;
        return -1;
    }

    // The whole file is built first and written with one call per piece the system accepts.
    std::string content = headerLine ? headerLine : "";
    for (size_t done = 0; done < length; done += CHUNK) {
        unsigned char chunk[CHUNK] = {};
        const size_t n = length - done < CHUNK ? length - done : CHUNK;
        memcpy(chunk, password + done, n);
        crypt->desCipherData(crypt, 1, key, kChunkIv, chunk, CHUNK);
        content += static_cast<char>('0' + n);
        content.append(reinterpret_cast<const char *>(chunk), CHUNK);
        utWipe(chunk, sizeof chunk);
    }
    delete_CryptObj(crypt);

    std::string tempName;
    int fd = createTemporary(path, tempName);
    bool ok = fd >= 0;
    ok = ok && writeAll(fd, content.data(), content.size());
    ok = ok && (!changeOwner || fchown(fd, uid, gid) == 0);
    ok = ok && fsync(fd) == 0;
    int saved = errno;
    if (fd >= 0 && close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(tempName.c_str(), path) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok && fd >= 0) unlink(tempName.c_str());
    if (ok) syncDirectory(path);
    utWipe(content.data(), content.size());
    errno = saved;
    return ok ? 0 : -1;
}

int pswdReadFile(const char *path, const unsigned char key[8], char password[PS_PSWD_MAX + 1])
{
    password[0] = 0;
    FILE *file = path ? fopen(path, "rb") : nullptr;
    if (!file) return PS_PSWD_NO_FILE;
    CryptObj *crypt = new_CryptObj();
    if (!crypt) {
        fclose(file);
        return RC_NO_MEMORY;
    }

    for (int i = 0, c; i < HEADER_MAX && (c = getc(file)) != EOF && c != '\n'; ++i) {}
    size_t length = 0;
    unsigned char chunk[CHUNK];
    for (int digit; (digit = getc(file)) >= '1' && digit <= '8';) {
        if (fread(chunk, 1, CHUNK, file) != CHUNK) break;
        crypt->desCipherData(crypt, 0, key, kChunkIv, chunk, CHUNK);
        size_t n = static_cast<size_t>(digit - '0');
        if (n > PS_PSWD_MAX - length) n = PS_PSWD_MAX - length;
        memcpy(password + length, chunk, n);
        length += n;
        if (length == static_cast<size_t>(PS_PSWD_MAX)) break;
    }
    password[length] = 0;
    utWipe(chunk, sizeof chunk);
    delete_CryptObj(crypt);
    fclose(file);
    return RC_OK;
}

pid_t pswdMailPassword(const char *mailProgram, const char *fileName, const char *password)
{
    if (!mailProgram || !*mailProgram || !fileName || !password) return -1;
    TRACE(TR_TRUSTED, "Mailing new password.\n");
    const char *slash = strrchr(fileName, '/');
    std::string text(NL_MSG_MAX, '\0');
    nlsprintf(text.data(), 11332, slash ? slash : fileName, password);
    text.resize(strlen(text.c_str()));

    psChildInstallHandler();
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGCHLD, SIG_DFL); // the mail program below is this child's to wait for
        // Group first: once the user id is given up the group can no longer be changed.
        const bool dropped = mailIdentity.fixed ? takeMailIdentity() : setgid(getgid()) == 0 && setuid(getuid()) == 0;
        if (!dropped) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_TRUSTED, 1832, mailProgram);
            _exit(0);
        }
        setenv("IFS", "", 1);
        FILE *mail = popen(mailProgram, "w");
        if (!mail) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_TRUSTED, 1832, mailProgram);
            _exit(0);
        }
        fputs(text.c_str(), mail);
        int status = pclose(mail);
        if (status != 0) trNlsLogPrintf(__FILE__, __LINE__, TR_TRUSTED, 1836, mailProgram, status);
        _exit(0);
    }
    utWipe(text.data(), text.size());
    if (pid > 0) psChildRegister(pid, nullptr, nullptr);
    return pid;
}

void pswdSetMailIdentity(uid_t uid, gid_t gid)
{
    mailIdentity.fixed = true;
    mailIdentity.uid = uid;
    mailIdentity.gid = gid;
}

int pswdFGeneratePswd(char buffer[9])
{
    // 246 is the largest multiple of 41 within a byte: taking only bytes below it keeps every character
    // equally likely.
    constexpr unsigned alphabet = sizeof kPswdAlphabet - 1;
    constexpr unsigned limit = 256 / alphabet * alphabet;
    int filled = 0;
    while (filled < 8) {
        unsigned char r[16];
        if (unxRandomBytes(r, sizeof r) != 0) return RC_UNEXPECTED_ERRNO;
        for (unsigned char b : r)
            if (b < limit && filled < 8) buffer[filled++] = kPswdAlphabet[b % alphabet];
        utWipe(r, sizeof r);
    }
    buffer[8] = 0;
    return RC_OK;
}
