// The line store: a singly linked list of text lines with a cached access position, loaded from and saved to
// a text file. Texts are copied with the core's code-set aware string operations.
#include "client/comgui/textstor.h"
#include "common/nls/nlsstr.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A heap copy of the text (an empty string for null), or null when memory runs out.
static char *copyText(const char *text)
{
    if (!text) text = "";
    char *copy = new (std::nothrow) char[nls.StrLen(text) + 1];
    if (copy) nls.StrCpy(copy, text);
    return copy;
}

TextLineClass::TextLineClass(const char *t) : text(copyText(t)), next(nullptr) {}

TextLineClass::~TextLineClass()
{
    delete[] text;
    text = nullptr;
    next = nullptr;
}

void TextLineClass::changeText(const char *t)
{
    delete[] text;
    text = copyText(t);
}

TextStoreClass::TextStoreClass() : first(nullptr), last(nullptr), accessLine(nullptr), numberOfLines(0), accessIndex(-1)
{
}

TextStoreClass::TextStoreClass(const char *path) : TextStoreClass() { loadFromFile(path); }

TextStoreClass::~TextStoreClass() { deleteAllLines(); }

void TextStoreClass::deleteAllLines()
{
    TextLineClass *line = first;
    while (line) {
        TextLineClass *following = line->next;
        delete line;
        line = following;
    }
    first = last = nullptr;
    numberOfLines = 0;
    clearAccess();
}

void TextStoreClass::clearAccess()
{
    accessLine = nullptr;
    accessIndex = -1;
}

void TextStoreClass::setAccess(TextLineClass *line, int i)
{
    accessLine = line;
    accessIndex = i;
}

void TextStoreClass::addLine(const char *text)
{
    clearAccess();
    TextLineClass *line = new (std::nothrow) TextLineClass(text);
    if (!line) return;
    if (last) last->next = line;
    else first = line;
    last = line;
    ++numberOfLines;
}

// Line i (in range), walking from the cached position when it is not past i, else from the first line.
TextLineClass *TextStoreClass::reach(int i)
{
    TextLineClass *line = first;
    int n = 0;
    if (accessIndex >= 0 && accessIndex <= i) {
        line = accessLine;
        n = accessIndex;
    }
    while (n < i) {
        line = line->next;
        ++n;
    }
    setAccess(line, i);
    return line;
}

char *TextStoreClass::getLine(int i)
{
    if (i < 0 || i >= numberOfLines) return nullptr;
    return reach(i)->text;
}

void TextStoreClass::changeLine(int i, const char *text)
{
    if (i < 0 || i >= numberOfLines) return;
    reach(i)->changeText(text);
}

void TextStoreClass::deleteLine(int i)
{
    if (i < 0 || i >= numberOfLines) return;
    clearAccess();
    TextLineClass *before = nullptr;
    TextLineClass *line = first;
    for (int n = 0; n < i; ++n) {
        before = line;
        line = line->next;
    }
    if (before) before->next = line->next;
    else first = line->next;
    if (last == line) last = before;
    delete line;
    --numberOfLines;
}

void TextStoreClass::insertLine(int i, const char *text)
{
    if (i < 0) return;
    clearAccess();
    if (i >= numberOfLines) {
        addLine(text);
        return;
    }
    TextLineClass *line = new (std::nothrow) TextLineClass(text);
    if (!line) return;
    TextLineClass *before = nullptr;
    TextLineClass *at = first;
    for (int n = 0; n < i; ++n) {
        before = at;
        at = at->next;
    }
    line->next = at;
    if (before) before->next = line;
    else first = line;
    ++numberOfLines;
}

void TextStoreClass::loadFromFile(const char *path)
{
    if (!path) return;
    FILE *f = fopen(path, "r");
    if (!f) return;
    clearAccess();
    char buffer[TEXTSTORE_LINE_MAX + 1];
    // A read that filled the buffer stopped inside a line; when the next read holds only that line's end,
    // the line was exactly as long as the buffer and nothing more is added for it.
    bool cut = false;
    while (fgets(buffer, sizeof buffer, f)) {
        // The end of the text, found character by character so that a multibyte text is measured whole.
        char *end = buffer;
        while (*end) end = nls.CharAdv(end);
        bool ended = end > buffer && end[-1] == '\n';
        while (end > buffer && (end[-1] == '\n' || end[-1] == '\r')) --end;
        bool onlyLineEnd = ended && end == buffer;
        *end = '\0';
        if (!(cut && onlyLineEnd)) addLine(buffer);
        cut = !ended && static_cast<int>(nls.StrLen(buffer)) == TEXTSTORE_LINE_MAX;
    }
    fclose(f);
}

int TextStoreClass::saveToFile(const char *path)
{
    if (!path || !*path) return -1;
    std::string temporary = std::string(path) + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return -1;
    // The new file keeps the permissions of the one it replaces (a new settings file stays private).
    struct stat old;
    if (stat(path, &old) == 0) fchmod(fd, old.st_mode & 07777);
    FILE *f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        unlink(temporary.c_str());
        return -1;
    }
    bool ok = true;
    for (TextLineClass *line = first; line && ok; line = line->next)
        ok = fprintf(f, "%s\n", line->text ? line->text : "") >= 0;
    ok = ok && fflush(f) == 0 && fsync(fileno(f)) == 0;
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(temporary.c_str(), path) != 0) {
        unlink(temporary.c_str());
        return -1;
    }
    return 0;
}

void TextStoreClass::print()
{
    fprintf(stderr, "Number of lines = %d\n", numberOfLines);
    int n = 0;
    for (TextLineClass *line = first; line; line = line->next, ++n) {
        if (line->text) fprintf(stderr, "%6d:<%s>\n", n, line->text);
        else fprintf(stderr, "%6d:(NULL)\n", n);
    }
}
