// Test fixture of the backup walk: the server fixture with the test's own directory as the file space, a policy
// domain of two classes (C the default, K named by an include statement for r*), *.tmp excluded, a backup object
// whose callback records every committed item, helpers that make files and run a whole incremental, and the
// comparison of the stored active files with the local objects.
#pragma once
#include "tests/common/ba/bafixture.h"
#include "common/ba/bacomp.h"
#include "common/ba/batrav.h"
#include "common/ba/dirtree.h"
#include "common/ba/pathstr.h"
#include "common/ba/txnlist.h"
#include "common/com/sesscntl.h"
#include "common/fio/fiolocal.h"
#include "common/opt/optinex.h"
#include "common/pol/polbind.h"
#include "common/mem/vrkmem.h"
#include "common/pol/polset.h"
#include <sys/stat.h>
#include <utime.h>
#include <filesystem>
#include <fstream>
#include <set>

namespace walkfixture {

using Items = std::set<std::string>;

class Walk : public bafixture::ServerFixture {
protected:
    std::string root;
    BackupObj *obj = nullptr;
    Items committed; // "kind path" of every committed item

    std::string fileSpaceName() const override
    {
        std::string r = dir.file("fs");
        mkdir(r.c_str(), 0755);
        return r;
    }
    std::string moreInit() const override
    {
        return "DEFINE DOMAIN D\nDEFINE POLICYSET D S\nDEFINE MGMTCLASS D S C\n"
               "DEFINE COPYGROUP D S C TYPE BACKUP\nDEFINE COPYGROUP D S C TYPE ARCHIVE\n"
               "DEFINE MGMTCLASS D S K\nDEFINE COPYGROUP D S K TYPE BACKUP\nDEFINE COPYGROUP D S K TYPE ARCHIVE\n"
               "ASSIGN DEFMGMTCLASS D S C\nACTIVATE POLICYSET D S\nUPDATE NODE ALPHA DOMAIN D\n";
    }
    void setOptions(clientOptions *) override
    {
        std::string r = dir.file("fs");
        ASSERT_EQ(optAddIncludeExcludeEntry(options, 1, (r + "/r*").c_str(), IE_INCLUDE, IE_ALL), 0);
        ASSERT_EQ(optAddIncludeExcludeEntry(options, 1, (r + "/*.tmp").c_str(), IE_EXCLUDE, IE_ALL), 0);
        // The class of the include statement, given after the pattern.
        options->optP->fileInExList->nextP->mcName = VRK_STRDUP("K");
    }
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (HasFatalFailure()) return;
        root = fsName;
        ASSERT_EQ(CheckSession(sess, 1), 0);
        ASSERT_NE(sess->sessGetPolicy(sess)->psqGetMC(sess->sessGetPolicy(sess), "K", 0), nullptr);
        obj = baNewBackupObj(sess, callback, this, 0);
        ASSERT_NE(obj, nullptr);
    }
    void TearDown() override
    {
        baDeleteBackupObj(obj);
        obj = nullptr;
        ServerFixture::TearDown();
    }
    static int callback(int code, TxnBlock *item, void *data)
    {
        auto *w = static_cast<Walk *>(data);
        if (code == BA_CB_COMMITTED)
            w->committed.insert(std::to_string(item->kind) + " " + item->fileSpec->hl + item->fileSpec->ll);
        return RC_CONTINUE;
    }
    void file(const std::string &rel, const std::string &text)
    {
        std::filesystem::create_directories(std::filesystem::path(root + rel).parent_path());
        std::ofstream(root + rel) << text;
    }
    void dirs(std::initializer_list<const char *> rels)
    {
        for (const char *d : rels) std::filesystem::create_directories(root + d);
    }
    void setPattern(const char *text)
    {
        std::string p = text;
        for (char &c : p)
            if (c == '*') c = ENC_ANY_STRING;
        ASSERT_EQ(baSetPattern(obj, p.c_str(), static_cast<uint32_t>(p.size())), 0);
    }
    BackupSpec spec(fileSpec_t *fs, vrBackType_t type, uint8_t invMode = BA_INV_PER_DIR)
    {
        BackupSpec s{};
        baInitDefaultSpec(&s, fs, type);
        s.subdir = 1;
        s.invMode = invMode;
        return s;
    }
    // One incremental of the whole file space -> its result; committed holds what went to the server.
    int incremental(uint8_t invMode)
    {
        committed.clear();
        dirTree_t *tree = dtCreate(fsID, fsName.c_str());
        if (!tree) return RC_NO_MEMORY;
        obj->dirTree = tree;
        setPattern("/*");
        BackupSpec s = spec(name("", "/*"), BACK_INCREMENTAL, invMode);
        s.wholeFs = s.wildName = s.allInDir = 1;
        tlSetTxnType(obj->txnList, TL_TYPE_INCREMENTAL);
        int rc = tlInit(obj->txnList);
        if (rc == RC_OK) rc = FillDirTree(obj, BA_FILL_DIRS, &s);
        if (rc == RC_OK && invMode == BA_INV_WHOLE) rc = FillDirTree(obj, BA_FILL_FILES, &s);
        if (rc == RC_OK) rc = PrivIncrFileSpace(obj, &s, nullptr);
        int end = tlEnd(obj->txnList);
        if (rc == RC_OK) rc = end;
        EXPECT_EQ(s.fileSpec, specs.back()) << "the caller's specification is put back";
        obj->dirTree = nullptr;
        dtDestroy(tree);
        return rc;
    }
    // Items of kinds other than directory backups (whose modification times follow their contents).
    static Items objects(const Items &all)
    {
        Items out;
        for (const std::string &i : all)
            if (i.rfind("2 ", 0) != 0) out.insert(i);
        return out;
    }
    // Every stored active file compared with the local object: the names that differ or are missing.
    std::vector<std::string> storedDiffers(const std::vector<std::string> &rels)
    {
        dirTree_t *tree = dtCreate(fsID, fsName.c_str());
        obj->dirTree = tree;
        BackupSpec s = spec(name("", "/*"), BACK_INCREMENTAL, BA_INV_WHOLE);
        s.wholeFs = 1;
        EXPECT_EQ(FillDirTree(obj, BA_FILL_FILES, &s), 0);
        std::vector<std::string> bad;
        for (const std::string &rel : rels) {
            size_t cut = rel.rfind('/');
            Attrib stored{}, local{};
            fileSpec_t *fs = name(rel.substr(0, cut).c_str(), rel.substr(cut).c_str());
            if (!dtFindFile(tree, fs->hl, fs->ll, &stored, 0) || fioGetAttrib(fs, &local, 0) != 0 ||
                fioCmpAttribs(&stored, &local) != ATTRIBS_EQUAL || stored.size.lo != local.size.lo)
                bad.push_back(rel);
        }
        obj->dirTree = nullptr;
        dtDestroy(tree);
        return bad;
    }
};

} // namespace walkfixture
