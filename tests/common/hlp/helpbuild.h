// Test support for the help file: a small help file built from a list of topics, laid out as the installed
// files are (header, link records, table of contents, text chunks), with the positions of its records so that
// tests can damage single fields; a directory tree that holds such files per language; the shipped messages
// opened for the help tests; and the fixture of the reader's tests.
#pragma once
#include "tests/common/nls/nlstest.h"
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace helpbuild {

struct Topic {
    uint16_t kind = 1;
    std::string title;
    // The text in chunks of lines; every chunk gets an entry of its own after the topics' title entries.
    std::vector<std::vector<std::string>> chunks;
    bool linked = true; // a link record leads from the title to the text
    char pad = ' ';     // the filling of lines shorter than the line width
};

struct Built {
    std::string bytes;
    uint16_t links = 0, entries = 0, width = 0;
    std::vector<uint16_t> firstChunk; // per topic: its first chunk's entry, 0 when it has none

    size_t linkAt(unsigned record) const { return 6u * record; }
    size_t tocAt(unsigned entry) const { return 6u * links + 60u * entry; }
    void put16(size_t at, unsigned value)
    {
        bytes[at] = static_cast<char>(value >> 8);
        bytes[at + 1] = static_cast<char>(value);
    }
    void put32(size_t at, uint32_t value)
    {
        put16(at, value >> 16);
        put16(at + 2, value & 0xFFFF);
    }
};

inline void append16(std::string &out, unsigned value)
{
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}
inline void append32(std::string &out, uint32_t value)
{
    append16(out, value >> 16);
    append16(out, value & 0xFFFF);
}

// The help file of the topics with lines of width bytes. The chunks are stored in reverse order of their
// entries, so that a topic of several chunks has them in different places of the file, the later ones first.
inline Built build(uint16_t width, const std::vector<Topic> &topics)
{
    Built b;
    b.width = width;
    struct Chunk {
        size_t topic;
        const std::vector<std::string> *lines;
        uint16_t next = 0;
        uint32_t offset = 0;
    };
    std::vector<Chunk> chunks;
    b.firstChunk.assign(topics.size(), 0);
    unsigned linkRecords = 1;
    for (size_t t = 0; t < topics.size(); t++) {
        for (size_t c = 0; c < topics[t].chunks.size(); c++) {
            const uint16_t entry = static_cast<uint16_t>(topics.size() + chunks.size());
            if (c == 0) b.firstChunk[t] = entry;
            else chunks.back().next = entry;
            chunks.push_back({t, &topics[t].chunks[c]});
        }
        if (topics[t].linked && !topics[t].chunks.empty()) linkRecords++;
    }
    b.links = static_cast<uint16_t>(linkRecords);
    b.entries = static_cast<uint16_t>(topics.size() + chunks.size());

    uint32_t at = 6u * b.links + 60u * b.entries;
    std::string texts;
    for (size_t i = chunks.size(); i-- > 0;) {
        chunks[i].offset = at + static_cast<uint32_t>(texts.size());
        for (const std::string &line : *chunks[i].lines) {
            std::string stored = line.substr(0, width);
            stored.resize(width, topics[chunks[i].topic].pad);
            texts += stored;
        }
    }

    append16(b.bytes, b.links);
    append16(b.bytes, b.entries);
    append16(b.bytes, width);
    for (size_t t = 0; t < topics.size(); t++) {
        if (!topics[t].linked || topics[t].chunks.empty()) continue;
        append16(b.bytes, 0);
        append16(b.bytes, static_cast<unsigned>(t));
        append16(b.bytes, b.firstChunk[t]);
    }
    auto entry = [&](unsigned kind, unsigned next, uint32_t offset, uint32_t lines, const std::string &title) {
        append16(b.bytes, kind);
        append16(b.bytes, next);
        append32(b.bytes, offset);
        append32(b.bytes, lines);
        std::string field = title.substr(0, 48);
        field.resize(48, '\0');
        b.bytes += field;
    };
    for (const Topic &t : topics) entry(t.kind, 0, 0, 0, t.title);
    for (const Chunk &c : chunks) entry(2, c.next, c.offset, static_cast<uint32_t>(c.lines->size()), "");
    b.bytes += texts;
    return b;
}

// numbered lines "<prefix> line <n>" from 1 to count.
inline std::vector<std::string> lines(const std::string &prefix, int from, int to)
{
    std::vector<std::string> out;
    for (int i = from; i <= to; i++) out.push_back(prefix + " line " + std::to_string(i));
    return out;
}

// A temporary program directory; files are written below it.
class Tree {
public:
    Tree()
    {
        char tmpl[] = "/tmp/vrkhlpXXXXXX";
        if (mkdtemp(tmpl)) root_ = tmpl;
    }
    ~Tree()
    {
        if (!root_.empty()) (void)system(("rm -rf '" + root_ + "'").c_str());
    }
    const std::string &root() const { return root_; }
    // Writes <root>/<language>/<name>.
    void put(const std::string &language, const std::string &name, const std::string &bytes) const
    {
        mkdir((root_ + "/" + language).c_str(), 0755);
        std::ofstream out(root_ + "/" + language + "/" + name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    void remove(const std::string &language, const std::string &name) const
    {
        unlink((root_ + "/" + language + "/" + name).c_str());
    }

private:
    std::string root_;
};

// A temporary directory with the shipped messages compiled and opened, the error log beside them. With
// collect the nine outputs go to nlstest::shown(), else messages reach the standard streams.
class Messages {
public:
    bool open(bool collect)
    {
        char tmpl[] = "/tmp/vrkhlpmXXXXXX";
        if (!mkdtemp(tmpl)) return false;
        dir_ = tmpl;
        nlstest::writeFile(dir_ + "/messages.txt",
                           nlstest::readFile(std::string(VRK_SOURCE_DIR) + "/common/nls/messages.txt"));
        if (nlstest::compile(dir_ + "/messages.txt", dir_ + "/vrcameng.txt") != 0) return false;
        if (collect) {
            nlsCallbacks_t callbacks;
            for (auto &fn : callbacks.output) fn = nlstest::collect;
            newNlsGlobalObject(&callbacks);
        } else if (!getNlsGlobalObjectHandle()->nlsPrivDataP) {
            newNlsGlobalObject(nullptr);
        }
        return nlinit((dir_ + "/vrcameng.txt").c_str(), 50, errorLog().c_str()) == 0;
    }
    std::string errorLog() const { return dir_ + "/errors.log"; }
    ~Messages()
    {
        if (!dir_.empty()) (void)system(("rm -rf '" + dir_ + "'").c_str());
    }

private:
    std::string dir_;
};

// A test of the help-file reader: the shipped messages collected for the whole suite, and for each test VRK_DIR
// at a fresh tree with LANG unset.
class ReaderTest : public ::testing::Test {
protected:
    static inline Messages *messages = nullptr;
    Tree tree;

    static void SetUpTestSuite()
    {
        messages = new Messages;
        ASSERT_TRUE(messages->open(true));
    }
    static void TearDownTestSuite()
    {
        delete messages;
        messages = nullptr;
    }
    void SetUp() override
    {
        ASSERT_FALSE(tree.root().empty());
        setenv("VRK_DIR", tree.root().c_str(), 1);
        unsetenv("LANG");
        nlstest::shown().clear();
    }
    void TearDown() override
    {
        unsetenv("VRK_DIR");
        unsetenv("LANG");
    }
};

} // namespace helpbuild
