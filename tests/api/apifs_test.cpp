// File spaces of an application through the interface against the loopback test server: registering one
// (what the server stores, the read-back, a second registration), changing it, deleting its data, and listing
// file spaces in both record versions, this interface's own and another client's.
#include "api/apianchor.h"
#include "api/vrkapi.h"
#include "common/com/sessfwd.h"
#include "common/cu/cufs.h"
#include "tests/api/apiobjects.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using apitest::objNameOf;
using apitest::queryAll;
using apitest::registerFS;

class FileSpaces : public apitest::ObjectTest {
protected:
    // The file spaces that a query of the pattern lists, in records of the version.
    std::vector<fsReplyRec> list(const char *pattern, uint16_t version, int *last = nullptr)
    {
        fsQueryRec q{fsQueryRecVersion, pattern};
        return queryAll<fsReplyRec>(handle, VRK_QUERY_FILESPACE, &q, version, last);
    }
    fsUpdateRec update(const std::string &info = "", const char *type = nullptr)
    {
        fsUpdateRec u{};
        u.version = fsUpdateRecVersion;
        u.fsType = type;
        u.occupancy = {0, 5};
        u.capacity = {0, 6};
        u.fsInfoLen = static_cast<uint16_t>(info.size());
        memcpy(u.fsInfo, info.data(), info.size());
        return u;
    }
};

TEST_F(FileSpaces, RegisteredSpaceKeepsItsMarksOnTheServerAndListsWithoutThem)
{
    open();
    ASSERT_EQ(registerFS(handle, "/app", "DB", "0123456789"), 0);
    EXPECT_EQ(state(), AN_ST_IDLE);
    const std::string add = lines("in 176 FSAdd").back();
    EXPECT_EQ(field(add, "type"), "API:DB");
    EXPECT_EQ(field(add, "info"), "22") << "the 12-byte mark and the 10 bytes";
    EXPECT_EQ(field(add, "delim"), "2F");
    EXPECT_EQ(field(add, "occ"), "100");
    EXPECT_EQ(field(add, "cap"), "4294967296");
    const auto queries = lines("in 179 FSQry");
    EXPECT_TRUE(std::any_of(queries.begin(), queries.end(), [&](const std::string &l) {
        return field(l, "pattern") == "/app";
    })) << "read back after the add";

    auto v1 = list("/app", 1);
    ASSERT_EQ(v1.size(), 1u);
    EXPECT_STREQ(v1[0].fsName, "/app");
    EXPECT_STREQ(v1[0].fsType, "DB");
    EXPECT_EQ(std::string(v1[0].fsInfo, v1[0].fsInfoLen), "0123456789");
    EXPECT_EQ(v1[0].occupancy.lo, 100u);
    EXPECT_EQ(v1[0].capacity.hi, 1u);
    EXPECT_EQ(v1[0].backStartDate.year, 0x5A5A) << "version 1 ends before the dates";
    auto v2 = list("/*", 2);
    ASSERT_EQ(v2.size(), 1u);
    EXPECT_STREQ(v2[0].fsType, "API:DB");
    EXPECT_EQ(std::string(v2[0].fsInfo, v2[0].fsInfoLen), "0123456789");
    EXPECT_EQ(v2[0].backStartDate.year, 0) << "no backup yet";

    // The handle's table knows the new space: objects can be sent to it at once.
    EXPECT_EQ(apitest::sendObjects(handle, {{objNameOf("/app", "/d", "/f"), 0, {1, 2, 3}, ""}}), 0);
}

TEST_F(FileSpaces, RegistrationRefusals)
{
    open();
    ASSERT_EQ(registerFS(handle, "/app"), 0);
    EXPECT_EQ(registerFS(handle, "/app"), VRK_RC_FS_REGISTERED);
    EXPECT_EQ(state(), AN_ST_IDLE) << "2062 commits the state";
    fsRegisterRec r{};
    r.version = 2;
    r.fsName = "/x";
    EXPECT_EQ(vrkRegisterFS(handle, &r), VRK_RC_UNSUPPORTED_VERSION);
    r.version = fsRegisterRecVersion;
    const struct {
        const char *name;
        const char *type;
        uint16_t infoLen;
        int rc;
    } cases[] = {
        {"", "T", 0, VRK_RC_EMPTY_FSNAME},
        {nullptr, "T", 0, VRK_RC_EMPTY_FSNAME},
        {"app", "T", 0, VRK_RC_INVALID_FS},
        {"/big", "T", 481, VRK_RC_FSINFO_TOO_LONG},
        {"/type", "a-type-longer-than-a-listing-has-room-for", 0, RC_INVALID_ARG},
        {"/edge", "T", 480, 0},
    };
    for (const auto &c : cases) {
        r.fsName = c.name;
        r.fsType = c.type;
        r.fsInfoLen = c.infoLen;
        EXPECT_EQ(vrkRegisterFS(handle, &r), c.rc) << (c.name ? c.name : "(null)");
    }
    EXPECT_EQ(vrkRegisterFS(handle, nullptr), RC_INVALID_ARG);
    auto spaces = list("/*", 1);
    ASSERT_EQ(spaces.size(), 2u);
    EXPECT_STREQ(spaces[1].fsName, "/edge");
    EXPECT_EQ(spaces[1].fsInfoLen, 480);
}

TEST_F(FileSpaces, UpdateSendsTheActionsFieldsAndMarkedInformation)
{
    open();
    ASSERT_EQ(registerFS(handle, "/app", "DB", "old"), 0);
    fsUpdateRec u = update(std::string(500, 'n'), "NEWTYPE");
    ASSERT_EQ(vrkUpdateFS(handle, "/app", &u, VRK_FSUPD_INFO | VRK_FSUPD_TYPE), 0);
    std::string upd = lines("in 177 FSUpd").back();
    EXPECT_EQ(field(upd, "action"), "6");
    EXPECT_EQ(field(upd, "info"), "512");
    EXPECT_EQ(field(upd, "type"), "NEWTYPE") << "the type as given, without the prefix";
    auto v1 = list("/app", 1);
    ASSERT_EQ(v1.size(), 1u);
    EXPECT_EQ(v1[0].fsInfoLen, 500);
    EXPECT_STREQ(v1[0].fsType, "NEWTYPE") << "no prefix to take off";

    u = update("", nullptr);
    ASSERT_EQ(vrkUpdateFS(handle, "/app", &u, VRK_FSUPD_OCCUPANCY | VRK_FSUPD_CAPACITY), 0);
    upd = lines("in 177 FSUpd").back();
    EXPECT_EQ(field(upd, "action"), "96");
    EXPECT_EQ(field(upd, "occ"), "5");
    EXPECT_EQ(field(upd, "cap"), "6");
    EXPECT_EQ(upd.find("info="), std::string::npos) << upd;

    // The name and delimiter bits go no further: the library sends neither field.
    ASSERT_EQ(vrkUpdateFS(handle, "/app", &u, 0x01 | 0x80 | VRK_FSUPD_OCCUPANCY), 0);
    EXPECT_EQ(field(lines("in 177 FSUpd").back(), "action"), "32");
    ASSERT_EQ(list("/app", 1).size(), 1u) << "still under its name";

    const struct {
        const char *what;
        const char *name;
        uint16_t infoLen;
        uint32_t action;
        int rc;
    } cases[] = {
        {"name bit alone", "/app", 0, 0x01, VRK_RC_INVALID_FSUPDACT},
        {"no bit", "/app", 0, 0, VRK_RC_INVALID_FSUPDACT},
        {"information of 501 bytes", "/app", 501, VRK_FSUPD_INFO, VRK_RC_FSINFO_TOO_LONG},
        {"unknown file space", "/nosuch", 0, VRK_FSUPD_TYPE, VRK_RC_FS_NOT_REGISTERED},
        {"no name", nullptr, 0, VRK_FSUPD_TYPE, VRK_RC_FS_NOT_REGISTERED},
    };
    for (const auto &c : cases) {
        fsUpdateRec bad = update();
        bad.fsInfoLen = c.infoLen;
        EXPECT_EQ(vrkUpdateFS(handle, c.name, &bad, c.action), c.rc) << c.what;
    }
    u.version = 2;
    EXPECT_EQ(vrkUpdateFS(handle, "/app", &u, VRK_FSUPD_TYPE), VRK_RC_UNSUPPORTED_VERSION);
    EXPECT_EQ(state(), AN_ST_IDLE);
}

TEST_F(FileSpaces, OtherClientsSpacesListAsTheyAre)
{
    open();
    Sess_o *sess = globalAnchor->info->sess;
    const unsigned char plain[] = {'a', 'b', 'c'};
    const unsigned char otherMark[] = {0, 0, 0, 0, 0, 0, 0, 8, 'x', 'y'};
    ASSERT_EQ(cuFSAdd(sess, "/plain", "EXT4", plain, sizeof plain, '/', 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(cuFSAdd(sess, "/marked", "XFS", otherMark, sizeof otherMark, '/', 0, 0, 0, 0, 0), 0);
    auto v1 = list("/*", 1);
    ASSERT_EQ(v1.size(), 2u);
    EXPECT_STREQ(v1[0].fsName, "/plain");
    EXPECT_EQ(std::string(v1[0].fsInfo, v1[0].fsInfoLen), "abc");
    EXPECT_EQ(static_cast<unsigned char>(v1[0].fsType[0]), 0x5A) << "no type for information without a mark";
    EXPECT_STREQ(v1[1].fsName, "/marked");
    EXPECT_STREQ(v1[1].fsType, "XFS");
    EXPECT_EQ(std::string(v1[1].fsInfo, v1[1].fsInfoLen), "xy") << "the other clients' 8-byte mark goes";
    auto v2 = list("/plain", 2);
    ASSERT_EQ(v2.size(), 1u);
    EXPECT_STREQ(v2[0].fsType, "EXT4");
    int last = 0;
    EXPECT_TRUE(list("/none*", 1, &last).empty());
    EXPECT_EQ(last, 2) << "nothing matched";

    fsReplyRec rec{};
    rec.version = 1;
    fsQueryRec q{fsQueryRecVersion, "/*"};
    ASSERT_EQ(vrkBeginQuery(handle, VRK_QUERY_FILESPACE, &q), 0);
    DataBlk small{DataBlkVersion, 1579, 0, reinterpret_cast<char *>(&rec)};
    EXPECT_EQ(vrkGetNextQObj(handle, &small), VRK_RC_BUFFER_TOO_SMALL);
    rec.version = 2;
    DataBlk v2small{DataBlkVersion, 1595, 0, reinterpret_cast<char *>(&rec)};
    EXPECT_EQ(vrkGetNextQObj(handle, &v2small), VRK_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(vrkEndQuery(handle), 0) << "the answers not read are drained";
    EXPECT_EQ(list("/*", 1).size(), 2u);
}

TEST_F(FileSpaces, QueryOfAnotherNodeAsksForItsSpaces)
{
    open("", "", "-FROMNODE=NODE2");
    list("/*", 1);
    EXPECT_EQ(field(lines("in 179 FSQry").back(), "node"), "NODE2");
}

TEST_F(FileSpaces, DeleteNeedsGeneratedPasswords)
{
    open();
    ASSERT_EQ(registerFS(handle, "/app"), 0);
    EXPECT_EQ(vrkDeleteFS(handle, "/app", VRK_REPOS_ALL), VRK_RC_NOT_ALLOWED);
    ASSERT_EQ(vrkTerminate(handle), 0);

    std::ofstream(lib + "/vrk.sys", std::ios::app) << "  PASSWORDACCESS GENERATE\n  NODENAME NODE1\n";
    ASSERT_EQ(init(nullptr, "secret1"), 0) << errorLog();
    EXPECT_EQ(vrkDeleteFS(handle, "/app", 2), VRK_RC_INVALID_REPOSITORY);
    EXPECT_EQ(vrkDeleteFS(handle, "/nosuch", VRK_REPOS_ALL), VRK_RC_FS_NOT_KNOWN);
    ASSERT_EQ(apitest::sendObjects(handle, {{objNameOf("/app", "/d", "/f"), 0, {1}, ""}}), 0);
    ASSERT_EQ(vrkDeleteFS(handle, "/app", VRK_REPOS_BACKUP), 0);
    EXPECT_EQ(field(lines("in 178 FSDel").back(), "repo"), "11");
    EXPECT_TRUE(list("/*", 1).empty()) << "no copy is left, so the space went with its data";
    EXPECT_EQ(apitest::sendObjects(handle, {{objNameOf("/app", "/d", "/f"), 0, {1}, ""}}), VRK_RC_FS_NOT_REGISTERED)
        << "the handle's table was reloaded";
    EXPECT_EQ(state(), AN_ST_TXN_BOUND) << "the refused send leaves its transaction open";
}

} // namespace
