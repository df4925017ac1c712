// The trusted agent's installation: the checks of its directory and files (the super-user's, changeable by no
// one else), the reading of a trusted file through the checked directory, and the agent's own reader of the
// system option file, which takes the caller's stanza and from it only the password directory, the mail
// program and the server's communication options. Nothing here traces or logs what it reads.
#include "helpers/vrktcainst.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optsrc.h"
#include "common/opt/opttable.h"
#include "common/opt/optvalid.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kMostBytes = 1 << 20;

// The options of a stanza that the agent takes: where the password file is and who is mailed a new one, and
// how the server is reached.
constexpr uint16_t kTaken[] = {OPT_PASSWORDDIR,   OPT_MAILPROG,        OPT_COMMMETHOD,  OPT_TCPSERVERADDRESS,
                               OPT_TCPPORT,       OPT_TCPWINDOWSIZE,   OPT_TCPBUFFSIZE, OPT_TCPCLIENTADDRESS,
                               OPT_TCPCLIENTPORT, OPT_LARGECOMMBUFFERS};

bool taken(uint16_t id)
{
    for (uint16_t t : kTaken)
        if (t == id) return true;
    return false;
}

// Tracing and logging stop while root's file is read, whatever the caller turned on.
struct Quiet {
    int traced = trGetTraceState();
    Quiet()
    {
        trStopTracing();
        SetMsgLoggingMode(0);
    }
    ~Quiet()
    {
        SetMsgLoggingMode(1);
        if (traced) trStartTracing();
    }
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;
};

struct Line {
    uint32_t number;
    std::string text;
};

// The file's lines; false when one is longer than an option line may be or holds a zero byte (the client
// refuses such a file too), with *bad its number.
bool splitLines(const std::string &text, std::vector<Line> *lines, uint32_t *bad)
{
    uint32_t number = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        Line line{++number, text.substr(at, end - at)};
        if (line.text.size() > OPT_LINE_MAX || line.text.find('\0') != std::string::npos) {
            *bad = number;
            return false;
        }
        lines->push_back(std::move(line));
        at = end + 1;
    }
    return true;
}

// The upper-case keyword of a line and the rest after it (empty keyword or one starting with "*": a comment).
std::string keywordOf(const std::string &text, std::string *rest)
{
    char buffer[OPT_LINE_MAX + 1];
    char word[OPT_LINE_MAX + 1];
    utCopyText(buffer, text.c_str());
    char *p = buffer;
    GetToken(&p, word);
    nls.StrUpper(word);
    *rest = p;
    return word;
}

std::string stanzaName(const std::string &rest)
{
    std::string ignored;
    return keywordOf(rest, &ignored);
}

} // namespace

bool tcaTrusted(const struct stat &st) { return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0; }

TcaInstallFault tcaOpenInstallDir(const std::string &selfPath, std::string *dir, int *dirFd)
{
    *dirFd = -1;
    const size_t slash = selfPath.rfind('/');
    if (slash == std::string::npos) return TCA_INST_UNTRUSTED;
    *dir = selfPath.substr(0, slash + 1);
    int fd = open(dir->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat dirSt {
    }, self{}, inDir{};
    // The directory must hold the very program that runs, not one a caller put there under its name.
    const bool ok = fd >= 0 && fstat(fd, &dirSt) == 0 && S_ISDIR(dirSt.st_mode) && tcaTrusted(dirSt) &&
                    stat("/proc/self/exe", &self) == 0 &&
                    fstatat(fd, selfPath.c_str() + slash + 1, &inDir, AT_SYMLINK_NOFOLLOW) == 0 &&
                    inDir.st_dev == self.st_dev && inDir.st_ino == self.st_ino;
    if (!ok) {
        if (fd >= 0) close(fd);
        return TCA_INST_UNTRUSTED;
    }
    *dirFd = fd;
    return TCA_INST_OK;
}

TcaInstallResult tcaReadTrustedFile(int dirFd, const char *name, std::string *text, struct stat *st)
{
    TcaInstallResult result;
    text->clear();
    int fd = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.fault = errno == ELOOP ? TCA_INST_UNTRUSTED : TCA_INST_UNREADABLE;
        result.err = errno;
        return result;
    }
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || !tcaTrusted(*st)) {
        close(fd);
        result.fault = TCA_INST_UNTRUSTED;
        return result;
    }
    char buffer[8192];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || text->size() + static_cast<size_t>(n) > kMostBytes) {
            result.fault = TCA_INST_UNREADABLE;
            result.err = n < 0 ? errno : EFBIG;
            break;
        }
        text->append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return result;
}

TcaInstallResult tcaReadStanza(const std::string &text, const char *wanted, optionObject *out)
{
    Quiet quiet;
    TcaInstallResult result;
    std::vector<Line> lines;
    if (!splitLines(text, &lines, &result.line)) {
        result.fault = TCA_INST_BAD_LINE;
        return result;
    }
    std::string name = wanted ? wanted : "";
    nls.StrUpper(name.data());

    // The global part before the first stanza may name the default server.
    std::string defaultServer;
    size_t first = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string rest;
        const std::string keyword = keywordOf(lines[i].text, &rest);
        if (keyword.empty() || keyword[0] == '*') continue;
        const uint16_t id = optGetOptionId(keyword.c_str());
        if (id == OPT_SERVERNAME) {
            first = i;
            break;
        }
        if (id == OPT_DEFAULTSERVER) defaultServer = stanzaName(rest);
    }
    if (name.empty()) name = defaultServer;

    size_t body = 0;
    bool found = false;
    for (size_t i = first; i < lines.size() && !found; ++i) {
        std::string rest;
        const std::string keyword = keywordOf(lines[i].text, &rest);
        if (keyword.empty() || keyword[0] == '*' || optGetOptionId(keyword.c_str()) != OPT_SERVERNAME) continue;
        const std::string stanza = stanzaName(rest);
        if (name.empty() || stanza == name) {
            name = stanza;
            body = i + 1;
            found = true;
        }
    }
    result.stanza = name;
    if (!found || name.empty() || name.size() >= OPT_NAME_LEN) {
        result.fault = TCA_INST_NO_STANZA;
        return result;
    }

    optSetValidMode(out, VALID_SYSTEM);
    for (size_t i = body; i < lines.size(); ++i) {
        std::string rest;
        std::string keyword = keywordOf(lines[i].text, &rest);
        if (keyword.empty() || keyword[0] == '*') continue;
        const uint16_t id = optGetOptionId(keyword.c_str());
        if (id == OPT_SERVERNAME) break;
        if (!taken(id)) continue;
        char token[OPT_TOKEN_SIZE];
        char value[OPT_TOKEN_SIZE];
        utCopyText(token, keyword.c_str());
        utCopyText(value, rest.c_str());
        if (rest.size() > OPT_VALUE_MAX ||
            optValidateOption2(out, value, token, lines[i].number, 1, OPT_SRC_FILE, id) != RC_OK) {
            result.fault = TCA_INST_BAD_LINE;
            result.line = lines[i].number;
            result.keyword = keyword;
            return result;
        }
    }
    if (!out->optP->tcpServerAddr[0]) result.fault = TCA_INST_NO_ADDRESS;
    return result;
}
