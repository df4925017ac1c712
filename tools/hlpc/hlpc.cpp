// hlpc: the help compiler. Reads the readable help source of the command-line client (a line width, then topics
// with a title and lines of text) and writes the binary help file that the HELP command reads.
// Usage: hlpc SOURCE HELPFILE
//
// Source: "#" in the first column starts a comment line; "@width N" (once, before the first topic) gives the
// length of every text line; "@topic TITLE" starts a topic of the help menu; every other line belongs to the
// current topic's text. Blank lines at the end of a topic are dropped.
//
// Help file layout, every integer unsigned and most significant byte first: a 6-byte header {link count L,
// entry count T, line width W}; L - 1 link records of 6 bytes {0, title entry, first-chunk entry}; T entries
// of 60 bytes {kind, next chunk, offset, lines, title of 48 bytes padded with zero bytes}; then the texts, each
// a run of lines of exactly W bytes padded with zero bytes. Every topic is one menu entry (kind 1) that holds its
// whole text as its own chunk, so its link record names the entry twice.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kTitleSize = 48;
constexpr size_t kHeaderSize = 6;
constexpr size_t kLinkSize = 6;
constexpr size_t kEntrySize = 60;
constexpr unsigned kMinWidth = 20;
constexpr unsigned kMaxWidth = 255;
constexpr size_t kMaxTopics = 65534; // the link count, one more than the topics, is a 16-bit field
constexpr uint16_t kKindTopic = 1;

struct Topic {
    std::string title;
    std::vector<std::string> lines;
    int line = 0;
};

std::string sourceName;

[[noreturn]] void fail(int line, const std::string &why)
{
    fprintf(stderr, "%s:%d: %s\n", sourceName.c_str(), line, why.c_str());
    exit(1);
}

bool printable(const std::string &text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

std::string withoutTrailingBlanks(const std::string &text)
{
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

void parseSource(std::istream &in, unsigned &width, std::vector<Topic> &topics)
{
    std::string text;
    int line = 0;
    width = 0;
    while (std::getline(in, text)) {
        ++line;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (!text.empty() && text[0] == '#') continue;
        if (!printable(text)) fail(line, "only printable characters, no tabs, may stand in the help source");
        if (text.rfind("@width", 0) == 0) {
            if (!topics.empty()) fail(line, "the line width comes before the first topic");
            if (width) fail(line, "the line width is given twice");
            char *end = nullptr;
            unsigned long n = strtoul(text.c_str() + 6, &end, 10);
            if (end == text.c_str() + 6 || *end != '\0' || n < kMinWidth || n > kMaxWidth)
                fail(line,
                     "@width takes a number from " + std::to_string(kMinWidth) + " to " + std::to_string(kMaxWidth));
            width = static_cast<unsigned>(n);
            continue;
        }
        if (text.rfind("@topic", 0) == 0) {
            if (!width) fail(line, "@width must come before the first topic");
            std::string title = text.size() > 6 && text[6] == ' ' ? withoutTrailingBlanks(text.substr(7)) : "";
            if (title.empty() || title[0] == ' ') fail(line, "@topic takes a title after one blank");
            if (title.size() > kTitleSize)
                fail(line, "a title has at most " + std::to_string(kTitleSize) + " characters");
            if (topics.size() == kMaxTopics) fail(line, "too many topics");
            topics.push_back({title, {}, line});
            continue;
        }
        if (!text.empty() && text[0] == '@') fail(line, "unknown directive " + text.substr(0, text.find(' ')));
        text = withoutTrailingBlanks(text);
        if (topics.empty()) {
            if (text.empty()) continue;
            fail(line, "text before the first @topic");
        }
        if (text.size() > width)
            fail(line, "the line has " + std::to_string(text.size()) + " characters, more than the width " +
                           std::to_string(width));
        topics.back().lines.push_back(text);
    }
    if (topics.empty()) fail(line, "the help source holds no topic");
    for (Topic &t : topics) {
        while (!t.lines.empty() && t.lines.back().empty()) t.lines.pop_back();
        if (t.lines.empty()) fail(t.line, "the topic '" + t.title + "' has no text");
    }
}

void put16(std::string &out, size_t value)
{
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

void put32(std::string &out, size_t value)
{
    put16(out, (value >> 16) & 0xFFFF);
    put16(out, value & 0xFFFF);
}

std::string buildHelpFile(unsigned width, const std::vector<Topic> &topics)
{
    const size_t count = topics.size();
    std::string file;
    put16(file, count + 1);
    put16(file, count);
    put16(file, width);
    for (size_t i = 0; i < count; ++i) {
        put16(file, 0);
        put16(file, i);
        put16(file, i);
    }
    size_t offset = kHeaderSize + kLinkSize * count + kEntrySize * count;
    for (const Topic &t : topics) {
        if (offset > UINT32_MAX) fail(t.line, "the help file grows past 4 GiB");
        put16(file, kKindTopic);
        put16(file, 0);
        put32(file, offset);
        put32(file, t.lines.size());
        std::string title = t.title;
        title.resize(kTitleSize, '\0');
        file += title;
        offset += static_cast<size_t>(width) * t.lines.size();
    }
    for (const Topic &t : topics)
        for (std::string line : t.lines) {
            line.resize(width, '\0');
            file += line;
        }
    return file;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: hlpc SOURCE HELPFILE\n");
        return 2;
    }
    sourceName = argv[1];
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "hlpc: cannot read %s\n", argv[1]);
        return 1;
    }
    unsigned width = 0;
    std::vector<Topic> topics;
    parseSource(in, width, topics);
    std::string file = buildHelpFile(width, topics);

    // Written beside the target and renamed, so a failed run never leaves half a help file.
    std::string temp = std::string(argv[2]) + ".tmp";
    FILE *f = fopen(temp.c_str(), "wb");
    bool written = f && fwrite(file.data(), 1, file.size(), f) == file.size();
    if (f && fclose(f) != 0) written = false;
    if (!written) {
        fprintf(stderr, "hlpc: cannot write %s\n", temp.c_str());
        remove(temp.c_str());
        return 1;
    }
    if (rename(temp.c_str(), argv[2]) != 0) {
        fprintf(stderr, "hlpc: cannot rename %s to %s\n", temp.c_str(), argv[2]);
        remove(temp.c_str());
        return 1;
    }
    return 0;
}
