// The option-file classes of the preferences notebook: reading a file into a list of lines, finding and
// setting option lines through the core's keyword table and validation, and replacing the file whole through
// a temporary file in its directory.
#include "client/comgui/optfile.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include "common/mem/vrkmem.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optobj.h"
#include "common/opt/opttable.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"

namespace {

constexpr const char *kNoNodeName = "NODENAME ";

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

// The first blank-delimited word of a text, upper-cased; empty for an empty line.
std::string firstWord(const char *text)
{
    std::vector<char> word(strlen(text) + 1);
    char *cursor = const_cast<char *>(text);
    GetToken(&cursor, word.data());
    nls.StrUpper(word.data());
    return std::string(word.data());
}

// The second word of a text, upper-cased.
std::string secondWord(const char *text)
{
    std::vector<char> word(strlen(text) + 1);
    char *cursor = const_cast<char *>(text);
    GetToken(&cursor, word.data());
    GetToken(&cursor, word.data());
    nls.StrUpper(word.data());
    return std::string(word.data());
}

bool isCommentWord(const std::string &word) { return word.empty() || word[0] == '*'; }

// The keyword row that the (upper-case) word abbreviates first, in the table's order; null when none does.
const optSharedOptionEntry *resolveKeyword(const char *keyword)
{
    if (!keyword || !keyword[0]) return nullptr;
    for (const optSharedOptionEntry *e = optSharedOptionTable; e->id != OPT_END; ++e)
        if (Abbrev(keyword, e->keyword, e->minLen)) return e;
    return nullptr;
}

bool isServerNameLine(optionObject *options, const std::string &word)
{
    return optSTAbbrev(options->shTabP, word.c_str(), OPT_SERVERNAME) != 0;
}

// Where the trailing comment of a line begins: at the end of the word before the first word that begins with
// "*", so that the blanks in front of it belong to the comment; null when the line has none. A word that opens
// with a quote runs to its closing quote, so a "*" inside a quoted value is not taken for a comment.
const char *commentStart(const char *text)
{
    const char *p = text;
    const char *endOfPrevious = nullptr;
    while (true) {
        const char *start = p;
        while (*start && isBlankChar(*start)) ++start;
        if (!*start) return nullptr;
        if (*start == '*') return endOfPrevious ? endOfPrevious : start;
        const char *end = start;
        if (*end == '"' || *end == '\'') {
            const char *close = strchr(end + 1, *end);
            end = close ? close + 1 : end + strlen(end);
        }
        while (*end && !isBlankChar(*end)) ++end;
        endOfPrevious = end;
        p = end;
    }
}

// Reads one whole line of any length without its newline -> false at the end of the file.
bool readWholeLine(FILE *stream, std::string &line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = getc(stream)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    return any;
}

// Closes a descriptor and removes the temporary file it belongs to.
void discardTemporary(int fd, const std::string &path)
{
    if (fd >= 0) close(fd);
    unlink(path.c_str());
}

} // namespace

optionFileClass::optionFileClass(optionObject *options)
    : fileP(nullptr), firstElementP(nullptr), lastElementP(nullptr), stringCount(0), pathFileName{},
      currentElementP(nullptr), optObjectP(options), writeErrno(0)
{
}

optionFileClass::~optionFileClass() { freeResources(); }

void optionFileClass::freeResources()
{
    if (fileP) fclose(fileP);
    fileP = nullptr;
    for (optionElement *e = firstElementP; e;) {
        optionElement *next = e->nextP;
        if (e->stringP) VRK_FREE(e->stringP);
        delete e;
        e = next;
    }
    firstElementP = lastElementP = currentElementP = nullptr;
    stringCount = 0;
    pathFileName[0] = '\0';
}

optionElement *optionFileClass::newElement(const char *text)
{
    auto *element = new (std::nothrow) optionElement{};
    if (!element) return nullptr;
    element->stringP = VRK_STRDUP(text ? text : "");
    if (!element->stringP) {
        delete element;
        return nullptr;
    }
    return element;
}

optionElement *optionFileClass::append(const char *text)
{
    optionElement *element = newElement(text);
    if (!element) return nullptr;
    if (lastElementP) lastElementP->nextP = element;
    else firstElementP = element;
    lastElementP = element;
    return element;
}

optionElement *optionFileClass::insertAfter(optionElement *after, const char *text)
{
    if (!after || after == lastElementP) return append(text);
    optionElement *element = newElement(text);
    if (!element) return nullptr;
    element->nextP = after->nextP;
    after->nextP = element;
    return element;
}

int optionFileClass::getFile(const char *mode)
{
    freeResources();
    if (!optObjectP || !mode) return 0;
    fileP = openFile(mode);
    if (!fileP) return 0;
    std::string line;
    while (readWholeLine(fileP, line)) {
        if (!append(line.c_str())) {
            freeResources();
            return 0;
        }
        ++stringCount;
    }
    currentElementP = firstElementP;
    return 1;
}

int optionFileClass::unGetFile()
{
    freeResources();
    return 1;
}

int optionFileClass::setFile()
{
    if (fileP) fclose(fileP);
    fileP = nullptr;
    // The file is found again as it was read, and must still be open for update: a missing or read-only file
    // is never created or replaced.
    FILE *probe = openFile("r+");
    if (!probe) {
        writeErrno = errno ? errno : EACCES;
        return 0;
    }
    fclose(probe);
    writeErrno = 0;

    // The new contents go to a temporary file beside the file itself (beside the target of a symbolic link),
    // which then takes the file's place in one rename.
    char target[PATH_MAX];
    if (!realpath(pathFileName, target)) {
        writeErrno = errno;
        return 0;
    }
    struct stat old {};
    if (stat(target, &old) != 0) {
        writeErrno = errno;
        return 0;
    }
    std::string temporary(target);
    size_t slash = temporary.rfind('/');
    temporary.insert(slash == std::string::npos ? 0 : slash + 1, ".");
    temporary += ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        writeErrno = errno;
        TRACE(TR_CONFIG, "optionFileClass::setFile(): no temporary file beside %s: %s\n", target, strerror(errno));
        return 0;
    }
    // The owner first: changing it may clear the set-id bits that the mode then restores.
    struct stat made {};
    if (fstat(fd, &made) != 0 ||
        ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0) ||
        fchmod(fd, old.st_mode & 07777) != 0) {
        writeErrno = errno;
        TRACE(TR_CONFIG, "optionFileClass::setFile(): owner or mode of %s cannot be kept: %s\n", target,
              strerror(errno));
        discardTemporary(fd, temporary);
        return 0;
    }
    FILE *out = fdopen(fd, "w");
    if (!out) {
        writeErrno = errno;
        discardTemporary(fd, temporary);
        return 0;
    }
    bool written = true;
    for (optionElement *e = firstElementP; e && written; e = e->nextP)
        if (e->stringP && fprintf(out, "%s\n", e->stringP) < 0) written = false;
    if (written && fflush(out) != 0) written = false;
    if (written && fsync(fd) != 0) written = false;
    int savedErrno = errno;
    if (fclose(out) != 0 && written) {
        written = false;
        savedErrno = errno;
    }
    if (!written) {
        writeErrno = savedErrno ? savedErrno : EIO;
        TRACE(TR_CONFIG, "optionFileClass::setFile(): writing %s failed: %s\n", temporary.c_str(),
              strerror(writeErrno));
        unlink(temporary.c_str());
        return 0;
    }
    if (rename(temporary.c_str(), target) != 0) {
        writeErrno = errno;
        unlink(temporary.c_str());
        return 0;
    }
    // The rename itself is made durable with the directory.
    std::string directory = slash == std::string::npos || slash == 0 ? std::string("/") : std::string(target, slash);
    int dirFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return 1;
}

vrBool_t optionFileClass::getPathFileName(char *buffer)
{
    if (!pathFileName[0] || !buffer) return bFalse;
    strcpy(buffer, pathFileName);
    return bTrue;
}

char *optionFileClass::getFirstString()
{
    if (!firstElementP || !firstElementP->stringP) return nullptr;
    currentElementP = firstElementP;
    return currentElementP->stringP;
}

char *optionFileClass::getNextString()
{
    if (!currentElementP || !currentElementP->nextP) return nullptr;
    currentElementP = currentElementP->nextP;
    return currentElementP->stringP;
}

bool optionFileClass::lineSets(const char *text, const char *keyword, unsigned minimum)
{
    std::string word = firstWord(text);
    return !isCommentWord(word) && Abbrev(word.c_str(), keyword, minimum);
}

optionElement *optionFileClass::locateOption(const char *keyword, vrBool_t *known)
{
    if (known) *known = bFalse;
    const optSharedOptionEntry *row = resolveKeyword(keyword);
    if (!row) return nullptr;
    if (known) *known = bTrue;
    optionElement *found = nullptr;
    for (optionElement *e = firstElementP; e; e = e->nextP)
        if (e->stringP && lineSets(e->stringP, row->keyword, row->minLen)) found = e;
    return found;
}

char *optionFileClass::getOptionString(const char *keyword)
{
    vrBool_t known;
    optionElement *e = locateOption(keyword, &known);
    return e ? e->stringP : nullptr;
}

bool optionFileClass::acceptLine(const char *line, char *keyword)
{
    if (!optObjectP || !line || !line[0]) return false;
    // A line of the file cannot hold a line end: it would put a second statement into the file.
    if (strpbrk(line, "\r\n")) return false;
    std::string word = firstWord(line);
    if (isCommentWord(word) || !resolveKeyword(word.c_str())) return false;
    strcpy(keyword, word.c_str());
    if (strcmp(line, kNoNodeName) == 0) return true;
    return optObjectP->optValidateAnyOptionStr(optObjectP, line, 0, OPT_SRC_LOCAL2) == 0;
}

int optionFileClass::setOptionString(const char *line)
{
    std::vector<char> keyword(line ? strlen(line) + 1 : 1);
    if (!acceptLine(line, keyword.data())) return 0;
    vrBool_t known;
    optionElement *located = locateOption(keyword.data(), &known);
    if (located) return replaceOptionString(&located->stringP, line);
    if (strcmp(line, kNoNodeName) == 0) return 1;
    return append(line) ? 1 : 0;
}

int optionFileClass::replaceOptionString(char **stringP, const char *line)
{
    if (!stringP || !line) return 0;
    const char *old = *stringP ? *stringP : "";
    size_t indent = 0;
    while (isBlankChar(old[indent])) ++indent;
    const char *comment = commentStart(old);
    std::string text(old, indent);
    text += line;
    if (comment) {
        text += ' ';
        text += comment;
    }
    if (*stringP) VRK_FREE(*stringP);
    *stringP = nullptr;
    if (strcmp(line, kNoNodeName) == 0) return 1;
    *stringP = VRK_STRDUP(text.c_str());
    return *stringP ? 1 : 0;
}

FILE *optionUserFileClass::openFile(const char *mode)
{
    if (!optObjectP) return nullptr;
    char path[OPTFILE_PATH_SIZE] = "";
    FILE *stream = optObjectP->optOpenUserOptionFile(optObjectP, path, mode);
    if (path[0]) utCopyText(pathFileName, path);
    return stream;
}

FILE *optionSystemFileClass::openFile(const char *mode)
{
    if (!optObjectP) return nullptr;
    char path[OPTFILE_PATH_SIZE] = "";
    FILE *stream = optObjectP->optOpenSystemOptionFile(optObjectP, path, mode);
    if (path[0]) utCopyText(pathFileName, path);
    return stream;
}

optionElement *optionSystemFileClass::locateServer(const char *server)
{
    if (!server || !server[0] || !optObjectP) return nullptr;
    char name[256];
    utCopyText(name, server);
    nls.StrUpper(name);
    for (optionElement *e = firstElementP; e; e = e->nextP) {
        if (!e->stringP) continue;
        std::string word = firstWord(e->stringP);
        if (isCommentWord(word) || !isServerNameLine(optObjectP, word)) continue;
        if (secondWord(e->stringP) == name) return e;
    }
    return nullptr;
}

optionElement *optionSystemFileClass::locateOption(const char *server, const char *keyword, vrBool_t *known)
{
    if (!keyword || !keyword[0] || !server || !server[0] || !known) return nullptr;
    *known = bFalse;
    const optSharedOptionEntry *row = resolveKeyword(keyword);
    if (!row) return nullptr;
    *known = bTrue;
    optionElement *stanza = locateServer(server);
    if (!stanza) return nullptr;
    optionElement *found = nullptr;
    for (optionElement *e = stanza->nextP; e; e = e->nextP) {
        if (!e->stringP) continue;
        std::string word = firstWord(e->stringP);
        if (isCommentWord(word)) continue;
        if (isServerNameLine(optObjectP, word)) break;
        if (Abbrev(word.c_str(), row->keyword, row->minLen)) found = e;
    }
    return found;
}

char *optionSystemFileClass::getOptionString(const char *server, const char *keyword)
{
    vrBool_t known;
    optionElement *e = locateOption(server, keyword, &known);
    return e ? e->stringP : nullptr;
}

int optionSystemFileClass::setOptionString(const char *server, const char *line)
{
    if (!server || !server[0]) return 0;
    std::vector<char> keyword(line ? strlen(line) + 1 : 1);
    if (!acceptLine(line, keyword.data())) return 0;
    vrBool_t known;
    optionElement *located = locateOption(server, keyword.data(), &known);
    if (located) return replaceOptionString(&located->stringP, line);
    if (strcmp(line, kNoNodeName) == 0) return 1;
    optionElement *stanza = locateServer(server);
    if (!stanza) {
        std::string opening = std::string("servername ") + server;
        stanza = append(opening.c_str());
        if (!stanza) return 0;
    }
    return insertAfter(stanza, line) ? 1 : 0;
}
