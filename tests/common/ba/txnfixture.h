// Test fixture of the transaction list: the server fixture with the test's own directory registered as the
// file space, objects made on disk with their attributes read and bound to made-up management classes (with
// chosen storage destinations and serializations), and a backup callback that records every report.
#pragma once
#include "tests/common/ba/bafixture.h"
#include "common/ba/txnlist.h"
#include "common/fio/fiolocal.h"
#include "common/pol/polbind.h"
#include "common/pol/polset.h"
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace txnfixture {

// One report of the backup callback.
struct Event {
    int code;
    std::string name; // the item's low-level name; empty for records of their own
    int rc;           // the item's return code, or the abort record's code
    bool operator==(const Event &o) const { return code == o.code && name == o.name && rc == o.rc; }
};

inline std::ostream &operator<<(std::ostream &os, const Event &e)
{
    return os << "{0x" << std::hex << e.code << std::dec << " " << e.name << " " << e.rc << "}";
}

// A management class with one backup and one archive copy group.
struct Class {
    BackupCopyGroup_t backup{};
    ArchiveCopyGroup_t archive{};
    pmMgmtClass mc{};
    Class(uint32_t id, const char *destination, uint8_t serialization)
    {
        backup.name = const_cast<char *>("STANDARD");
        backup.id = id + 100;
        backup.serialization = serialization;
        backup.destination = const_cast<char *>(destination);
        archive.name = const_cast<char *>("STANDARD");
        archive.id = id + 200;
        archive.serialization = serialization;
        archive.destination = const_cast<char *>(destination);
        mc.backupCG = &backup;
        mc.archiveCG = &archive;
        mc.id = id;
        mc.name = const_cast<char *>("CLASS");
    }
};

class TxnFixture : public bafixture::ServerFixture {
protected:
    std::string root;
    TxnList_t *list = nullptr;
    std::vector<Event> events;
    // Answers of the callback by code and item name; 140 otherwise.
    std::function<int(int code, TxnBlock *item)> answer;
    // Called for every data-transfer statistics record.
    std::function<void()> onData;
    Class standard{3, "BACKUPPOOL", CG_SER_SHARED_STATIC};

    std::string fileSpaceName() const override
    {
        std::string r = dir.file("fs");
        mkdir(r.c_str(), 0755);
        return r;
    }

    void SetUp() override
    {
        bafixture::ServerFixture::SetUp();
        root = fsName;
    }
    void TearDown() override
    {
        tlDeleteTransaction(list);
        list = nullptr;
        bafixture::ServerFixture::TearDown();
    }

    static int callback(int code, TxnBlock *item, void *data)
    {
        auto *f = static_cast<TxnFixture *>(data);
        if (code == BA_CB_STATS) {
            auto *stats = reinterpret_cast<sdStats_t *>(item);
            if (stats->kind == BA_TIMER_TXN) f->events.push_back({code, "", 0});
            else if (f->onData) f->onData();
            return RC_CONTINUE;
        }
        if (code == BA_CB_ABORTED) {
            f->events.push_back({code, "", reinterpret_cast<baAbortRecord_t *>(item)->rc});
        } else if (code >= BA_CB_REOPEN_ASK && code <= BA_CB_REOPEN_GAVE_UP) {
            f->events.push_back({code, "", 0});
        } else {
            f->events.push_back({code, item->fileSpec ? item->fileSpec->ll : "", item->rc});
        }
        return f->answer ? f->answer(code, item) : RC_CONTINUE;
    }

    // A new list of the type with the byte limit and capacity; verbosity 4 is the default message level.
    void newList(uint32_t type, uint32_t byteLimit = 1u << 30, uint16_t capacity = 256, uint32_t verbosity = 4,
                 uint32_t sparse = 0)
    {
        list = tlNewTransaction(sess, callback, sparse, this);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(tlInitialzeEx(list, byteLimit, capacity, verbosity), 0);
        tlSetTxnType(list, type);
        ASSERT_EQ(tlInit(list), 0);
    }

    // A file of that many bytes in the file space.
    void makeFile(const std::string &rel, size_t bytes)
    {
        std::vector<unsigned char> data(bytes);
        for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>("abcdefgh"[i % 8] + i / 4096 % 7);
        static const unsigned char none = 0;
        ASSERT_TRUE(vrktest::writeFile(root + rel, bytes ? data.data() : &none, bytes)) << rel;
    }
    // The name of an object of the file space: its path and its name from the last delimiter.
    fileSpec_t *object(const std::string &rel)
    {
        size_t cut = rel.rfind('/');
        return name(rel.substr(0, cut).c_str(), rel.substr(cut).c_str());
    }
    // The object's attributes as read from disk, bound to the class (null: no class) and included.
    Attrib bound(fileSpec_t *spec, Class *c)
    {
        Attrib a{};
        EXPECT_EQ(fioGetAttrib(spec, &a, 0), 0) << spec->ll;
        a.mcP = c ? &c->mc : nullptr;
        a.mcId = c ? c->mc.id : 0;
        a.cgId = c ? c->backup.id : 0;
        a.flags = static_cast<uint8_t>((a.flags & ~ATTR_FLAG_BINDING) | (IE_STATE_DEFAULT << IE_STATE_SHIFT));
        return a;
    }
    // Makes a file and queues its backup -> tlBackObj's result.
    int backUp(const std::string &rel, size_t bytes, Class *c = nullptr)
    {
        makeFile(rel, bytes);
        fileSpec_t *spec = object(rel);
        Attrib a = bound(spec, c ? c : &standard);
        return tlBackObj(list, TXN_BACK_FILE, spec, &a);
    }

    // The codes reported, in order, without the names.
    std::vector<int> codes() const
    {
        std::vector<int> c;
        for (const Event &e : events) c.push_back(e.code);
        return c;
    }
    size_t countOf(int code, const std::string &who = "") const
    {
        size_t n = 0;
        for (const Event &e : events)
            if (e.code == code && (who.empty() || e.name == who)) ++n;
        return n;
    }
    // The server's log lines of the first session: "in BackQry" for the verbs of that name received (the
    // direction and the verb's name), "stored" for the lines of one word.
    std::vector<std::string> logged(const std::string &what)
    {
        size_t blank = what.find(' ');
        std::string first = what.substr(0, blank), verb = blank == std::string::npos ? "" : what.substr(blank + 1);
        std::vector<std::string> out;
        for (const std::string &l : server.sessionLog(1)) {
            std::istringstream words(l);
            std::string w0, w1, w2;
            words >> w0 >> w1 >> w2;
            if (w0 == first && (verb.empty() || w2 == verb)) out.push_back(l);
        }
        return out;
    }
};

// The value of key=value in a verb-log line, or "" without it.
inline std::string value(const std::string &line, const std::string &key)
{
    size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    at += key.size() + 2;
    return line.substr(at, line.find(' ', at) - at);
}

} // namespace txnfixture
