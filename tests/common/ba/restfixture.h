// Test fixture of the restore engine: node NODE1 signed on to the loopback test server with a scratch directory
// registered as its file space, objects of that directory backed up through the object data sender, and their
// backup versions read back with the records a restore list keeps (name, attributes, object id).
#pragma once
#include "common/ba/restobj.h"
#include "common/ba/txnblock.h"
#include "common/cu/confirm.h"
#include "common/cu/cuback.h"
#include "common/cu/cuqryresp.h"
#include "common/cu/cutxn.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/fs/corrtab.h"
#include "common/ut/trace.h"
#include "tests/common/fs/fssrvfixture.h"
#include "tests/support/sendsupport.h"
#include <gtest/gtest.h>
#include <deque>
#include <filesystem>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace resttest {

using Bytes = std::vector<unsigned char>;

// One event a restore callback heard: its code and return code, the byte count and data kind of a wake-up,
// the target's full name and the record's replace mode (a handler asks about an existing target only when
// it is 1).
struct Event {
    int code, rc;
    uint64_t bytes;
    int kind;
    std::string target;
    uint8_t replaceMode;
};

// The restore callback of these tests: every event recorded, the answers taken in turn per code (140 when
// none is left), and a hook that runs before the answer.
struct Script {
    std::vector<Event> events;
    std::map<int, std::deque<int>> answers;
    std::function<void(const Event &)> onEvent;
    std::vector<Event> of(int code) const
    {
        std::vector<Event> out;
        for (const Event &e : events)
            if (e.code == code) out.push_back(e);
        return out;
    }
};

inline int scripted(int code, rCallBackData *record, void *data, int rc, vrUint64_t bytes, double, int kind)
{
    auto *s = static_cast<Script *>(data);
    std::string target;
    if (record && record->target) target = fmGetFullName(record->target);
    else if (record && record->targetName) target = std::string(record->targetPath) + record->targetName;
    Event e{code, rc, (uint64_t(bytes.hi) << 32) | bytes.lo, kind, target, record ? record->replaceMode : uint8_t(0)};
    s->events.push_back(e);
    if (s->onEvent) s->onEvent(e);
    std::deque<int> &q = s->answers[code];
    if (q.empty()) return RC_CONTINUE;
    int answer = q.front();
    q.pop_front();
    return answer;
}

// A way the directory sub of a destination changes while a restore runs, between two of its objects, with the
// code a later object below it is then counted failed with (0: it is restored there, as a fresh walk makes the
// directory again), and whether the objects restored into sub before lie outside afterwards (at
// elsewhere/sub). elsewhere is a directory outside the destination.
struct DirChange {
    const char *what;
    std::function<void()> change;
    int laterFail;
    bool movedOut;
};
inline std::vector<DirChange> dirChanges(const std::string &sub, const std::string &elsewhere)
{
    namespace fs = std::filesystem;
    return {
        {"deleted: made again", [=] { fs::remove_all(sub); }, 0, false},
        {"moved outside: made again inside", [=] { fs::rename(sub, elsewhere + "/sub"); }, 0, true},
        {"replaced by a file",
         [=] {
             fs::remove_all(sub);
             sendtest::writeBytes(sub, {'f'});
         },
         RC_PATH_NOT_DIR, false},
        {"swapped for a link to a place outside",
         [=] {
             fs::rename(sub, sub + ".old");
             fs::create_symlink(elsewhere, sub);
         },
         RC_UNSAFE_NAME, false},
    };
}

// Every name below dir, as "/rel/name".
inline std::set<std::string> namesBelow(const std::string &dir)
{
    std::set<std::string> names;
    for (const auto &f : std::filesystem::recursive_directory_iterator(dir))
        names.insert(f.path().string().substr(dir.size()));
    return names;
}

// A backup version as the server lists it.
struct Version {
    std::string hl, ll;
    Attrib attr;
    ServerAttrib sAttr;
};

class RestoreFixture : public fssrv::ServerFixture {
protected:
    std::string root; // the local file space, registered on the server
    uint32_t fsID = 0;
    corrSTable_t *table = nullptr;
    vrConfirmSettings_t *confirm = nullptr;

    void SetUp() override
    {
        ServerFixture::SetUp();
        if (HasFatalFailure()) return;
        root = scratch.file("fs");
        ASSERT_TRUE(std::filesystem::create_directories(root));
        add(root.c_str(), "EXT4", '/');
        table = new_CorrSTable(sess, "NODE1");
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->ctGetTable(table), 0);
        ASSERT_EQ(cuFSQry(sess, nullptr, root.c_str()), 0);
        uint32_t id = 0;
        int rc;
        while ((rc = cuGetFSQryResp(sess, {}, &id, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr)) == 0)
            fsID = id;
        ASSERT_EQ(rc, 121);
        ASSERT_NE(fsID, 0u);
        confirm = vrCreateConfirmSettings(1, sess->sessGetUint32(sess, SESS_U32_COMMTIMEOUT), 0);
        ASSERT_NE(confirm, nullptr);
        vrSetupConfirmThresholds(confirm);
    }
    void TearDown() override
    {
        vrDestroyConfirmSettings(confirm);
        delete_CorrSTable(table);
        ServerFixture::TearDown();
    }

    // A specification of the object at path/name below the file space, with its file-space id.
    fileSpec_t *spec(const std::string &hl, const std::string &ll)
    {
        fileSpec_t *s = fmNewFileSpec(root.c_str(), hl.c_str(), ll.c_str());
        fmSetfsID(s, fsID);
        specs.push_back(s);
        return s;
    }
    std::string local(const std::string &rel) const { return root + rel; }
    void write(const std::string &rel, const Bytes &data)
    {
        std::filesystem::create_directories(std::filesystem::path(local(rel)).parent_path());
        ASSERT_TRUE(sendtest::writeBytes(local(rel), data));
    }

    // Backs the objects up in one transaction: each rel is "/dir/name" below the file space; directories are
    // sent as directories, symbolic links as links, compressed when asked.
    void backUp(const std::vector<std::string> &rels, uint8_t compress = 0)
    {
        ASSERT_EQ(cuBeginTxn(sess), 0);
        vrInitNumberOfConfirmsDone(confirm);
        vrStartTxnConfirmTimer(confirm);
        for (const std::string &rel : rels) {
            size_t cut = rel.rfind('/');
            fileSpec_t *s = spec(rel.substr(0, cut), rel.substr(cut));
            struct stat st;
            ASSERT_EQ(lstat(local(rel).c_str(), &st), 0) << rel;
            uint32_t kind = S_ISDIR(st.st_mode) ? TXN_BACK_DIR : S_ISLNK(st.st_mode) ? TXN_BACK_LINK : TXN_BACK_FILE;
            TxnBlock t = sendtest::makeItem(s, kind, compress);
            ASSERT_EQ(sdSendObj(sess, &t, nullptr, nullptr, confirm, compress ? 1 : 0, nullptr), 0) << rel;
        }
        uint8_t vote = TXN_VOTE_COMMIT, reason = 0;
        ASSERT_EQ(cuEndTxn(sess, &vote, &reason), 0);
        ASSERT_EQ(vote, TXN_VOTE_COMMIT) << "reason " << unsigned(reason);
    }

    // The active backup versions below the file space, by full name below it ("/dir/name").
    std::map<std::string, Version> versions()
    {
        std::map<std::string, Version> out;
        EXPECT_EQ(cuBeginTxn(sess), 0);
        EXPECT_EQ(cuBackQry(sess, "NODE1", spec("/*", "/*"), 255, 0, 0, nullptr, 1, 2, nullptr), 0);
        char hl[1024], ll[512];
        Version v;
        uint32_t id = 0;
        int rc;
        while ((rc = cuGetBackQryResp(sess, &id, hl, ll, &v.attr, &v.sAttr)) == 0) {
            v.hl = hl;
            v.ll = ll;
            out[v.hl + v.ll] = v;
        }
        EXPECT_TRUE(rc == 121 || (rc == 2 && out.empty())) << rc;
        return out;
    }
};

// The fixture of the tests that run one restore object: the callback's script, the object and its
// specification (destroyed at the end), the out directory restores go to, and the test flags cleared before
// and after.
class RestoreRunFixture : public RestoreFixture {
protected:
    Script script;
    RestoreObj *ro = nullptr;
    restSpec_t rs{};
    std::string out; // where the objects are restored to

    void SetUp() override
    {
        RestoreFixture::SetUp();
        if (HasFatalFailure()) return;
        out = scratch.file("out");
        memset(trTestVec, 0, sizeof trTestVec);
    }
    void TearDown() override
    {
        memset(trTestVec, 0, sizeof trTestVec);
        rmDestroyRestSpec(&rs);
        delete_RestoreObj(ro);
        RestoreFixture::TearDown();
    }
};

} // namespace resttest
