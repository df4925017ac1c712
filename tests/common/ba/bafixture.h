// Test fixture of the engine against the loopback test server: a node signed on over TCP/IP on 127.0.0.1 with
// the shipped messages open, one registered file space, and helpers that store backup and archive copies of
// made-up objects with the verbs directly, so that the engine's queries have an inventory to find.
#pragma once
#include "tests/support/extcmd.h"
#include "tests/support/srvsession.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuback.h"
#include "common/cu/cufs.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cutxn.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/opt/optfwd.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/unx/pssec.h"
#include <gtest/gtest.h>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace bafixture {

constexpr uint32_t kMgmtClass = 3, kCopyGroup = 4;

// An attribute record of an object as the file system layer fills it; mtime tells versions apart.
inline Attrib objectAttrib(uint16_t type, uint32_t sizeLo, int32_t mtime)
{
    Attrib a{};
    a.version = ATTRIB_VERSION;
    a.nameSpace = 2;
    a.format = 1;
    a.size = {0, sizeLo};
    a.kind = static_cast<uint16_t>(type | ATTR_CLASS_ORDINARY | ATTR_BITS_KNOWN);
    a.plat.blockVersion = ATTRIB_BLOCK_VERSION;
    a.plat.inode = 77;
    a.plat.mode = type == ATTR_TYPE_DIR ? 040755 : 0100644;
    a.plat.uid = 0;
    a.plat.mtime = mtime;
    a.plat.ctime = mtime;
    a.plat.atime = mtime;
    return a;
}

inline std::vector<unsigned char> wireBlock(const Attrib &a)
{
    std::vector<unsigned char> b(SD_ATTR_BLOCK_LEN);
    AttribToNet(b.data(), &a);
    AttribDepToNetDep(b.data() + SD_ATTR_HDR_LEN, &a.plat);
    return b;
}

// Waits (at most three seconds) until the clock has moved past the second in which it was called, so that
// the next stored version gets a later insertion date.
inline void nextSecond()
{
    time_t now = time(nullptr);
    for (int i = 0; i < 300 && time(nullptr) == now; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

class ServerFixture : public srvsession::ServerSession {
protected:
    vrktest::TempDir dir;
    std::vector<fileSpec_t *> specs;
    uint32_t fsID = 0;
    std::string fsName;

    std::string node() const override { return "ALPHA"; }
    std::string password() const override { return "secret"; }
    // The registered file space.
    virtual std::string fileSpaceName() const { return "/fs"; }

    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        ServerSession::SetUp();
        if (HasFatalFailure()) return;
        // The queries' fast paths are for a node asking for its own data as the super-user.
        sess->sessSetString(sess, SESS_STR_OWNER, "");
        fsName = fileSpaceName();
        fsID = fileSpace(fsName.c_str());
        ASSERT_NE(fsID, 0u);
    }
    // May run more than once: a test that starts the server again for each of its cases calls it between them.
    void TearDown() override
    {
        for (fileSpec_t *s : specs) fmDeleteFileSpec(s);
        specs.clear();
        ServerSession::TearDown();
    }

    fileSpec_t *name(const char *hl, const char *ll, const char *fs = nullptr)
    {
        fileSpec_t *s = fmNewFileSpec(fs ? fs : fsName.c_str(), hl, ll);
        fmSetfsID(s, fsID);
        specs.push_back(s);
        return s;
    }
    uint32_t fileSpace(const char *space)
    {
        EXPECT_EQ(cuFSAdd(sess, space, "EXT4", nullptr, 0, '/', 0, 0, 1000, 0, 10), 0);
        EXPECT_EQ(cuFSQry(sess, nullptr, space), 0);
        uint32_t id = 0;
        int rc;
        while ((rc = cuGetFSQryResp(sess, {}, &id, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr)) == 0) {}
        EXPECT_EQ(rc, 121);
        return id;
    }
    // Stores one backup version of hl + ll (object type 1 file, 2 directory) with a record of that mtime.
    int storeBackup(const char *hl, const char *ll, uint8_t objType, int32_t mtime, const char *owner = "")
    {
        auto block = wireBlock(objectAttrib(objType == CU_OBJ_DIR ? ATTR_TYPE_DIR : ATTR_TYPE_FILE, 0, mtime));
        return txn([&] {
            return cuBackIns(sess, name(hl, ll), objType, kMgmtClass, kCopyGroup, owner, block.data(),
                             static_cast<uint16_t>(block.size()), 0, 0, CU_MOUNTWAIT_NO);
        });
    }
    int storeArchive(const char *hl, const char *ll, uint8_t objType, int32_t mtime, const char *description)
    {
        auto block = wireBlock(objectAttrib(objType == CU_OBJ_DIR ? ATTR_TYPE_DIR : ATTR_TYPE_FILE, 0, mtime));
        return txn([&] {
            return cuArchIns(sess, name(hl, ll), objType, kMgmtClass, kCopyGroup, "", description, block.data(),
                             static_cast<uint16_t>(block.size()), 0, 0, CU_MOUNTWAIT_NO);
        });
    }
};

} // namespace bafixture
