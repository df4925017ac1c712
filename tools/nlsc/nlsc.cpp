// nlsc: the message compiler. Reads the readable message source (one message per line: number, severity letter,
// optional answer letters, text) and writes the binary message repository that the message layer reads.
// Usage: nlsc [--numbered] SOURCE REPOSITORY
//        nlsc --forms SOURCE FORMS.cpp
//
// With --numbered every text is replaced by its number and its inserts, "[1234 %s %d]" (the inserts in
// argument order, the text's trailing newlines kept): a repository for tests, which find a message by its
// number whatever its wording.
//
// Repository layout: 64-byte records; record 1 is the control record ("V3R1", default date, time and number
// formats at bytes 20-22); from byte 64 one 16-bit record number per message number (0: no such message); each
// message starts at a record of its own as segments {u16 header, answers, text}, header bit 15 = another
// segment follows, bits 14-12 severity, bits 11-9 answer length, bits 8-0 text length. All numbers are most
// significant byte first.
//
// With --forms it writes, instead of a repository, the C++ table of the inserts the callers of each message
// pass (one letter per argument in argument order: i an int, also for each '*', l a long, s a text, f a
// double), which the message layer compiles in: it refuses a repository text whose inserts differ.
//
// Texts use printf conversions that take the inserts in argument order. A text whose conversions carry
// argument numbers ("%2$s") is stored in the ordered form, which lets a translation place the inserts in its
// own order: marker 0, insert count, order list, one descriptor {leading-integer count, value kind, format}
// per insert, then the text pieces around the inserts.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kRecord = 64;
constexpr size_t kMaxText = 3500; // the message layer formats into 3584 bytes, prefix included
constexpr unsigned kMaxInserts = 15;

struct Message {
    unsigned number = 0;
    unsigned severity = 0;
    std::string answers;
    std::string text; // as stored: printf form or ordered form
    int line = 0;
};

struct Conversion {
    size_t start = 0, end = 0; // [start, end) in the text, the '%' included
    unsigned argument = 0;     // 1-based argument number, 0 when none was given
    unsigned stars = 0;        // '*' fields: leading integers
    char kind = 0;             // conversion letter
    std::string format;        // the conversion without its argument number
};

std::string sourceName;

[[noreturn]] void fail(int line, const std::string &why)
{
    fprintf(stderr, "%s:%d: %s\n", sourceName.c_str(), line, why.c_str());
    exit(1);
}

const char *const kSeverityLetters = "ZTRKIWES";

// Reads one conversion at text[i] == '%' (not "%%"). Fails on anything the message layer cannot format safely.
Conversion readConversion(const std::string &text, size_t i, int line)
{
    Conversion c;
    c.start = i;
    size_t p = i + 1;
    size_t digits = p;
    while (p < text.size() && isdigit(static_cast<unsigned char>(text[p]))) p++;
    if (p < text.size() && text[p] == '$' && p > digits) {
        c.argument = static_cast<unsigned>(atoi(text.substr(digits, p - digits).c_str()));
        if (c.argument == 0) fail(line, "argument number 0");
        p++;
    } else {
        p = digits;
    }
    size_t specStart = p;
    while (p < text.size() && strchr("-+ #0'", text[p])) p++;
    auto field = [&] {
        if (p < text.size() && text[p] == '*') {
            c.stars++;
            p++;
        } else {
            while (p < text.size() && isdigit(static_cast<unsigned char>(text[p]))) p++;
        }
    };
    field();
    if (p < text.size() && text[p] == '.') {
        p++;
        field();
    }
    bool wide = false;
    if (p < text.size() && text[p] == 'l') {
        wide = true;
        p++;
    } else if (p < text.size() && text[p] == 'h') {
        p++;
    }
    if (p >= text.size()) fail(line, "conversion without a letter");
    c.kind = text[p];
    if (!strchr("diouxXcseEfgG", c.kind)) fail(line, std::string("conversion not allowed: %") + c.kind);
    if (wide && (c.kind == 's' || c.kind == 'c' || strchr("eEfgG", c.kind)))
        fail(line, "'l' only before an integer conversion");
    c.end = p + 1;
    c.format = "%" + text.substr(specStart, c.end - specStart);
    if (c.argument && wide) fail(line, "ordered inserts take 32-bit integers only");
    return c;
}

// Turns the escapes of the source into bytes.
std::string unescape(const std::string &s, int line)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i >= s.size()) fail(line, "lone backslash at the end of the text");
        switch (s[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case 's': out += ' '; break; // a blank that must not be trimmed
        default: fail(line, std::string("unknown escape \\") + s[i]);
        }
    }
    return out;
}

// The conversions of a text in the order they stand; "%%" is none.
std::vector<Conversion> scanConversions(const std::string &text, int line)
{
    std::vector<Conversion> conversions;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            i++;
            continue;
        }
        conversions.push_back(readConversion(text, i, line));
        i = conversions.back().end - 1;
    }
    return conversions;
}

int kindOf(char conversion)
{
    if (conversion == 's') return 0;
    if (strchr("eEfgG", conversion)) return 3;
    if (strchr("uoxX", conversion)) return 2;
    return 1;
}

// Checks the conversions of a text and builds the stored form.
std::string compileText(const std::string &text, int line)
{
    if (text.empty()) fail(line, "empty text");
    std::vector<Conversion> conversions = scanConversions(text, line);
    size_t numbered = 0;
    for (const Conversion &c : conversions) numbered += c.argument != 0;
    if (numbered == 0) return text;
    if (numbered != conversions.size()) fail(line, "either every insert has an argument number or none has");
    unsigned n = static_cast<unsigned>(conversions.size());
    if (n > kMaxInserts) fail(line, "more than 15 ordered inserts");
    std::vector<int> order(n, -1);
    for (unsigned i = 0; i < n; i++) {
        unsigned a = conversions[i].argument;
        if (a > n || order[a - 1] >= 0) fail(line, "argument numbers must be 1 to the insert count, each once");
        order[a - 1] = static_cast<int>(i);
    }
    std::string out;
    out += '\0';
    out += static_cast<char>(n);
    for (unsigned k = 0; k < n; k++) out += static_cast<char>(order[k]);
    for (const Conversion &c : conversions) {
        if (c.stars > 2) fail(line, "at most two leading integers");
        out += static_cast<char>(c.stars);
        out += static_cast<char>(kindOf(c.kind));
        out += c.format;
        out += '\0';
    }
    // Pieces are copied as they stand, so "%%" becomes "%" here.
    size_t from = 0;
    for (size_t i = 0; i <= n; i++) {
        size_t to = i < n ? conversions[i].start : text.size();
        std::string piece = text.substr(from, to - from);
        for (size_t p = piece.find("%%"); p != std::string::npos; p = piece.find("%%", p + 1)) piece.erase(p, 1);
        out += piece;
        out += '\0';
        if (i < n) from = conversions[i].end;
    }
    return out;
}

// The numbered stand-in of a text: "[number" and each insert in argument order, then "]" and the newlines
// that ended the text.
std::string numberedText(unsigned number, const std::string &text, int line)
{
    std::vector<Conversion> conversions = scanConversions(text, line);
    std::vector<const Conversion *> order;
    for (const Conversion &c : conversions) order.push_back(&c);
    if (!conversions.empty() && conversions.front().argument) {
        std::vector<const Conversion *> byArgument(conversions.size(), nullptr);
        for (const Conversion &c : conversions)
            if (c.argument >= 1 && c.argument <= conversions.size()) byArgument[c.argument - 1] = &c;
        for (const Conversion *c : byArgument)
            if (!c) fail(line, "argument numbers must be 1 to the insert count, each once");
        order = byArgument;
    }
    std::string out = "[" + std::to_string(number);
    for (const Conversion *c : order) out += " " + (c->argument ? c->format : text.substr(c->start, c->end - c->start));
    out += "]";
    size_t last = text.find_last_not_of('\n');
    out.append(last == std::string::npos ? text.size() : text.size() - last - 1, '\n');
    return out;
}

// The inserts a text takes, one letter per argument in argument order (see --forms).
std::string insertsOf(const std::string &text, int line)
{
    std::vector<Conversion> conversions = scanConversions(text, line);
    std::vector<const Conversion *> order;
    for (const Conversion &c : conversions) order.push_back(&c);
    if (!conversions.empty() && conversions.front().argument) {
        order.assign(conversions.size(), nullptr);
        for (const Conversion &c : conversions)
            if (c.argument >= 1 && c.argument <= conversions.size()) order[c.argument - 1] = &c;
    }
    std::string letters;
    for (const Conversion *c : order) {
        letters.append(c->stars, 'i');
        if (c->kind == 's') letters += 's';
        else if (strchr("eEfgG", c->kind)) letters += 'f';
        else letters += c->format.find('l') != std::string::npos ? 'l' : 'i';
    }
    return letters;
}

std::string buildForms(const std::map<unsigned, Message> &messages)
{
    std::string out =
        "// Generated by tools/nlsc --forms from the message source: the inserts the callers of each message pass,\n"
        "// one letter per argument (i int, l long, s text, f double). Do not edit.\n"
        "#include \"common/nls/nlforms.h\"\n\n"
        "const nlKnownForm_t nlKnownForms[] = {\n";
    for (const auto &[number, m] : messages) {
        compileText(m.text, m.line);
        out += "    {" + std::to_string(number) + ", \"" + insertsOf(m.text, m.line) + "\"},\n";
    }
    out += "};\nconst size_t nlKnownFormCount = sizeof nlKnownForms / sizeof nlKnownForms[0];\n";
    return out;
}

void parseSource(std::istream &in, std::map<unsigned, Message> &messages, int control[3])
{
    std::string raw;
    int line = 0;
    Message *last = nullptr;
    while (std::getline(in, raw)) {
        line++;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (raw.empty() || raw[0] == '#') {
            last = nullptr;
            continue;
        }
        if (raw[0] == ' ' || raw[0] == '\t') {
            // A continuation line: its text, after the leading white space, is appended.
            if (!last) fail(line, "continuation line without a message before it");
            size_t b = raw.find_first_not_of(" \t");
            if (b == std::string::npos) continue;
            last->text += unescape(raw.substr(b), line);
            continue;
        }
        std::istringstream fields(raw);
        std::string first;
        fields >> first;
        if (first == "@control") {
            std::string key;
            int value;
            while (fields >> key >> value) {
                if (key == "date") control[0] = value;
                else if (key == "time") control[1] = value;
                else if (key == "number") control[2] = value;
                else fail(line, "unknown control field " + key);
            }
            last = nullptr;
            continue;
        }
        char *end = nullptr;
        unsigned long number = strtoul(first.c_str(), &end, 10);
        if (*end || number < 1 || number > 65535) fail(line, "message number 1-65535 expected");
        std::string sev;
        fields >> sev;
        Message m;
        m.number = static_cast<unsigned>(number);
        m.line = line;
        const char *letter = sev.empty() ? nullptr : strchr(kSeverityLetters, sev[0]);
        if (!letter) fail(line, "severity letter Z, T, R, K, I, W, E or S expected");
        m.severity = static_cast<unsigned>(letter - kSeverityLetters);
        if (sev.size() > 1) {
            if (sev[1] != '/') fail(line, "severity is one letter, answers follow after '/'");
            // Escapes work here too, so that an answer may be the Enter key (\n) or a blank (\s).
            m.answers = unescape(sev.substr(2), line);
            if (m.answers.empty() || m.answers.size() > 7) fail(line, "1 to 7 answer letters");
        }
        std::string rest;
        std::getline(fields, rest);
        size_t b = rest.find_first_not_of(" \t");
        m.text = b == std::string::npos ? std::string() : unescape(rest.substr(b), line);
        auto [it, fresh] = messages.emplace(m.number, m);
        if (!fresh)
            fail(line, "message " + std::to_string(m.number) + " given twice (first at line " +
                           std::to_string(it->second.line) + ")");
        last = &it->second;
    }
}

void put16(std::string &out, size_t at, unsigned v)
{
    out[at] = static_cast<char>((v >> 8) & 0xFF);
    out[at + 1] = static_cast<char>(v & 0xFF);
}

std::string buildRepository(const std::map<unsigned, Message> &messages, const int control[3])
{
    unsigned highest = messages.empty() ? 1 : messages.rbegin()->first;
    size_t headerBytes = kRecord + 2 * static_cast<size_t>(highest);
    std::string out((headerBytes + kRecord - 1) / kRecord * kRecord, '\0');
    memcpy(&out[0], "V3R1", 4);
    for (int i = 0; i < 3; i++) out[20 + i] = static_cast<char>(control[i]);
    for (const auto &[number, m] : messages) {
        size_t record = out.size() / kRecord + 1;
        if (record > 65535) fail(m.line, "repository larger than 65535 records");
        put16(out, kRecord + 2 * (number - 1), static_cast<unsigned>(record));
        std::string stored = compileText(m.text, m.line);
        if (stored.size() > kMaxText) fail(m.line, "text longer than " + std::to_string(kMaxText) + " bytes");
        size_t pos = 0;
        bool firstSegment = true;
        do {
            size_t len = std::min<size_t>(511, stored.size() - pos);
            bool more = pos + len < stored.size();
            unsigned answers = firstSegment ? static_cast<unsigned>(m.answers.size()) : 0;
            unsigned header = (more ? 0x8000u : 0u) | (m.severity << 12) | (answers << 9) | static_cast<unsigned>(len);
            size_t at = out.size();
            out.append(2, '\0');
            put16(out, at, header);
            if (answers) out += m.answers;
            out.append(stored, pos, len);
            pos += len;
            firstSegment = false;
        } while (pos < stored.size());
        out.resize((out.size() + kRecord - 1) / kRecord * kRecord, '\0');
    }
    return out;
}

}

int main(int argc, char **argv)
{
    bool numbered = argc == 4 && strcmp(argv[1], "--numbered") == 0;
    bool forms = argc == 4 && strcmp(argv[1], "--forms") == 0;
    if (numbered || forms) {
        argv++;
        argc--;
    }
    if (argc != 3) {
        fprintf(stderr, "usage: nlsc [--numbered] SOURCE REPOSITORY\n       nlsc --forms SOURCE FORMS.cpp\n");
        return 2;
    }
    sourceName = argv[1];
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "nlsc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::map<unsigned, Message> messages;
    int control[3] = {1, 1, 1};
    parseSource(in, messages, control);
    if (numbered)
        for (auto &[number, m] : messages) {
            compileText(m.text, m.line); // the real text must be sound all the same
            m.text = numberedText(number, m.text, m.line);
        }
    std::string repository = forms ? buildForms(messages) : buildRepository(messages, control);

    // Written beside the target and renamed, so a failed run never leaves half a repository.
    std::string temp = std::string(argv[2]) + ".tmp";
    FILE *f = fopen(temp.c_str(), "wb");
    bool written = f && fwrite(repository.data(), 1, repository.size(), f) == repository.size();
    if (f && fclose(f) != 0) written = false;
    if (!written) {
        fprintf(stderr, "nlsc: cannot write %s\n", temp.c_str());
        remove(temp.c_str());
        return 1;
    }
    if (rename(temp.c_str(), argv[2]) != 0) {
        fprintf(stderr, "nlsc: cannot rename %s to %s\n", temp.c_str(), argv[2]);
        remove(temp.c_str());
        return 1;
    }
    return 0;
}
