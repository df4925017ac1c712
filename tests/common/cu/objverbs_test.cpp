// The object verbs as they leave the client: backup, archive, file-space and access-rule verbs compared byte for
// byte with verbs laid out here from the wire layouts, the results of the verbs that run their own transaction,
// what the builders refuse, and the verbs that let the server wait for a volume before it answers, against an
// in-memory peer that plays the server's side.
#include "tests/support/sessfixture.h"
#include "tests/support/verblayout.h"
#include "common/cu/codepage.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuauth.h"
#include "common/cu/cuback.h"
#include "common/cu/cufs.h"
#include "common/cu/curtrv.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuobjverb.h"
#include "common/filem/filespec.h"
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace fakelink;
using verblayout::Layout;

namespace {

using Bytes = std::vector<unsigned char>;

// The tests call a verb builder on a session whose link is an in-memory peer, split what was sent
// into verbs and compare them whole with a Layout. Builders that belong to a caller's transaction
// send one verb; those with their own transaction need the peer's answer queued before the call,
// because they read the vote before returning. This constant is what the archive queries send for
// an upper date bound passed as null; a null lower bound goes out as zeros.
const Bytes kPlusInfinity = {0xFF, 0xFF, 0, 0, 0, 0, 0};
// The year is two bytes, high byte first: 0x07EA is 2026. kDateBytes repeats the same seven bytes
// as they must appear in a verb.
const nfDate kDate = {{0x07, 0xEA}, 3, 14, 15, 9, 26};
const Bytes kDateBytes = {0x07, 0xEA, 3, 14, 15, 9, 26};

// Converts in place through the client's own conversion routine, so the length stays the same and
// the expected verbs need no table of EBCDIC bytes.
std::string ebcdic(const char *s)
{
    std::string t(s);
    Cvt2ServerCS(CP_EBCDIC, reinterpret_cast<unsigned char *>(t.data()), static_cast<uint32_t>(t.size()));
    return t;
}

// Logged messages show up in the captured error log as their numbers.
int numberOnly(char *buf, size_t size, unsigned msgno, va_list) { return snprintf(buf, size, "msg %u\n", msgno); }

// Holds one file spec at a time and replaces the message formatter, so that tests can look for a
// message by number without depending on its text.
class ObjVerbs : public SessionFixture {
protected:
    // Owned by the fixture and replaced by object(), so a pointer from an earlier call is dangling
    // after the next one. It is null until the first call, and fmDeleteFileSpec is then called
    // with null.
    fileSpec_t *spec = nullptr;
    void SetUp() override
    {
        SessionFixture::SetUp();
        // Just the formatter is supplied; the other entries of the table stay zero.
        trServices_t services{};
        services.formatMessage = numberOnly;
        trSetServices(&services);
    }
    void TearDown() override
    {
        fmDeleteFileSpec(spec);
        SessionFixture::TearDown();
    }
    // The default id 7 is the value the expected object verbs carry in their file space field, for
    // example at byte 4 of BackIns and at byte 8 of BackQry.
    fileSpec_t *object(const char *hl, const char *ll, uint32_t fsID = 7)
    {
        fmDeleteFileSpec(spec);
        spec = fmNewFileSpec("/", hl, ll);
        fmSetfsID(spec, fsID);
        return spec;
    }
    std::vector<Bytes> sent() { return sentVerbs(link); }
    // Queues the server's vote for a verb that ends its own transaction. A vote of 1 is commit and
    // 2 is abort, and the reason counts in the abort case.
    void answerEndTxn(uint8_t vote, uint8_t reason) { link.feed(verb(VB_EndTxn, {vote, reason})); }
};

// One row of a layout table. The spec passed to build comes from object() or is null; rows that
// need other names make a spec of their own and ignore it. expected is the complete verb, header
// included.
struct Case {
    const char *what;
    std::function<int(Sess_o *, fileSpec_t *)> build;
    Bytes expected;
};

// ---- Backup verbs

TEST_F(ObjVerbs, BackupVerbsMatchTheirLayouts)
{
    const Bytes attr = {0x06, 0x06, 0x14};
    // A Layout takes the verb type and the fixed length, and pair(at, start, length) describes a
    // field of the variable part. In the first row "/home/u" and "/a.txt" become "/home/u/" and
    // "a.txt", because the delimiter moves to the high-level name: 8 bytes at 0 and 5 at 8. The
    // owner "root" follows with 4 at 13 and the attributes with 3 at 17. Object type 3 skips the
    // move, so its names are 7 bytes at 0 and 6 at 7.
    const Case cases[] = {
        {"BackIns shifts the delimiter of ll onto hl",
         [&](Sess_o *s, fileSpec_t *f) { return cuBackIns(s, f, 1, 3, 4, "root", attr.data(), 3, 0, 100, 1); },
         Layout(141, 43)
             .u32(4, 7)
             .u8(8, 1)
             .pair(9, 0, 8)
             .pair(13, 8, 5)
             .u32(17, 4)
             .u32(21, 3)
             .pair(25, 13, 4)
             .pair(29, 17, 3)
             .u32(33, 0)
             .u32(37, 100)
             .u8(42, 1)
             .var("/home/u/a.txtroot")
             .var(attr)
             .done()},
        {"BackIns of a directory with a 64-bit estimate",
         [&](Sess_o *s, fileSpec_t *f) { return cuBackIns(s, f, 2, 9, 8, "", attr.data(), 3, 1, 2, 2); },
         Layout(141, 43)
             .u32(4, 7)
             .u8(8, 2)
             .pair(9, 0, 8)
             .pair(13, 8, 5)
             .u32(17, 8)
             .u32(21, 9)
             .pair(25, 13, 0)
             .pair(29, 13, 3)
             .u32(33, 1)
             .u32(37, 2)
             .u8(42, 2)
             .var("/home/u/a.txt")
             .var(attr)
             .done()},
        {"BackIns of object type 3 keeps the names unshifted",
         [&](Sess_o *s, fileSpec_t *f) { return cuBackIns(s, f, 3, 3, 4, "root", attr.data(), 3, 0, 100, 1); },
         Layout(141, 43)
             .u32(4, 7)
             .u8(8, 3)
             .pair(9, 0, 7)
             .pair(13, 7, 6)
             .u32(17, 4)
             .u32(21, 3)
             .pair(25, 13, 4)
             .pair(29, 17, 3)
             .u32(33, 0)
             .u32(37, 100)
             .u8(42, 1)
             .var("/home/u/a.txtroot")
             .var(attr)
             .done()},
        {"BackUpd without owner and attributes is the fixed part and the names",
         [&](Sess_o *s, fileSpec_t *f) { return cuBackUpd(s, f, 1, 4, nullptr, nullptr, 0, 2); },
         Layout(145, 31)
             .u32(4, 7)
             .u8(8, 1)
             .pair(9, 0, 8)
             .pair(13, 8, 5)
             .u32(17, 4)
             .u16(21, 2)
             .var("/home/u/a.txt")
             .done()},
        {"BackUpd with owner and attributes",
         [&](Sess_o *s, fileSpec_t *f) { return cuBackUpd(s, f, 1, 4, "joe", attr.data(), 3, 3); },
         Layout(145, 31)
             .u32(4, 7)
             .u8(8, 1)
             .pair(9, 0, 8)
             .pair(13, 8, 5)
             .u32(17, 4)
             .u16(21, 3)
             .pair(23, 13, 3)
             .pair(27, 16, 3)
             .var("/home/u/a.txtjoe")
             .var(attr)
             .done()},
        {"BackUpd with attributes only",
         [&](Sess_o *s, fileSpec_t *f) { return cuBackUpd(s, f, 2, 4, nullptr, attr.data(), 3, 2); },
         Layout(145, 31)
             .u32(4, 7)
             .u8(8, 2)
             .pair(9, 0, 8)
             .pair(13, 8, 5)
             .u32(17, 4)
             .u16(21, 2)
             .pair(27, 13, 3)
             .var("/home/u/a.txt")
             .var(attr)
             .done()},
        {"BackDel", [](Sess_o *s, fileSpec_t *f) { return cuBackDel(s, f, 1, 4); },
         Layout(140, 21).u32(4, 7).u8(8, 1).pair(9, 0, 8).pair(13, 8, 5).u32(17, 4).var("/home/u/a.txt").done()},
        {"BackRebind", [](Sess_o *s, fileSpec_t *f) { return cuBackRebind(s, f, 1, 4, 11); },
         Layout(144, 25)
             .u32(4, 7)
             .u8(8, 1)
             .pair(9, 0, 8)
             .pair(13, 8, 5)
             .u32(17, 4)
             .u32(21, 11)
             .var("/home/u/a.txt")
             .done()},
        {"BackRename shifts both names",
         [](Sess_o *s, fileSpec_t *) { return cuBackRename(s, 7, 1, "/home/u", "/a.txt", "/home/v", "/b"); },
         Layout(150, 25)
             .u32(4, 7)
             .u8(8, 1)
             .pair(9, 0, 8)
             .pair(13, 8, 5)
             .pair(17, 13, 8)
             .pair(21, 21, 1)
             .var("/home/u/a.txt/home/v/b")
             .done()},
        {"BackQry of ll '*': the delimiter is put after hl",
         [](Sess_o *s, fileSpec_t *) {
             // This low-level name has no delimiter to give away, so one is added: "ND" at 0,
             // "/home/u/" at 2, the asterisk at 10 and the owner at 11. A null owner is sent as an
             // asterisk, and an asterisk that is a wildcard is sent as 0x18.
             fileSpec_t *q = fmNewFileSpec("/", "/home/u", "*");
             fmSetfsID(q, 7);
             int rc = cuBackQry(s, "nd", q, 1, 0, 0, nullptr, 255, 2, nullptr);
             fmDeleteFileSpec(q);
             return rc;
         },
         Layout(71, 43)
             .pair(4, 0, 2)
             .u32(8, 7)
             .u8(12, 1)
             .pair(13, 2, 8)
             .pair(17, 10, 1)
             .pair(29, 11, 1)
             .u8(33, 255)
             .u8(35, 2)
             .var("ND/home/u/\x18\x18")
             .done()},
        {"BackQry of ll '/a*': hl takes the delimiter of ll",
         [](Sess_o *s, fileSpec_t *) {
             // The numbers 5 and 6 go out in reverse order, 6 at byte 21 and 5 at byte 25. An
             // empty owner is sent as an asterisk like a null one, here at offset 12 behind the
             // two bytes of "a*".
             fileSpec_t *q = fmNewFileSpec("/", "/home/u", "/a*");
             fmSetfsID(q, 7);
             int rc = cuBackQry(s, "nd", q, 1, 5, 6, "", 1, 1, &kDate);
             fmDeleteFileSpec(q);
             return rc;
         },
         Layout(71, 43)
             .pair(4, 0, 2)
             .u32(8, 7)
             .u8(12, 1)
             .pair(13, 2, 8)
             .pair(17, 10, 2)
             .u32(21, 6)
             .u32(25, 5)
             .pair(29, 12, 1)
             .u8(33, 1)
             .u8(35, 1)
             .raw(36, kDateBytes)
             .var("ND/home/u/a\x18\x18")
             .done()},
        {"BackQry with an owner pattern and wildcards in hl",
         [](Sess_o *s, fileSpec_t *) {
             // A question mark is sent as 0x19, in the high-level name as well. The node is put in
             // upper case, and the owner pattern keeps its letters with just the asterisk encoded.
             fileSpec_t *q = fmNewFileSpec("/", "/h?me", "/x");
             fmSetfsID(q, 7);
             int rc = cuBackQry(s, "Nd", q, 2, 0, 0, "jo*", 2, 2, nullptr);
             fmDeleteFileSpec(q);
             return rc;
         },
         Layout(71, 43)
             .pair(4, 0, 2)
             .u32(8, 7)
             .u8(12, 2)
             .pair(13, 2, 6)
             .pair(17, 8, 1)
             .pair(29, 9, 3)
             .u8(33, 2)
             .u8(35, 2)
             .var("ND/h\x19me/xjo\x18")
             .done()},
        {"BackActiveQry is 9 bytes", [](Sess_o *s, fileSpec_t *) { return cuBackActiveQry(s, 0x01020304, 2); },
         Layout(96, 9).u32(4, 0x01020304).u8(8, 2).done()},
    };
    // A failed ASSERT ends the whole test at that row, while a differing verb is reported and the
    // next row still runs. SCOPED_TRACE adds the row's text to either message.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        link.sent.clear();
        // object() makes a fresh spec for each row, so nothing a builder does to one spec can
        // reach the next row.
        ASSERT_EQ(c.build(sess, object("/home/u", "/a.txt")), 0);
        auto verbs = sent();
        ASSERT_EQ(verbs.size(), 1u);
        // Whole vectors are compared, so the length counts too, and so do the bytes the Layout
        // leaves at zero: a builder that leaves old buffer contents in an unused field fails here.
        EXPECT_EQ(verbs[0], c.expected);
    }
}

TEST_F(ObjVerbs, RenameToTheSameNamesSendsNothing)
{
    // With nothing to change, the call succeeds without sending a verb, so a return of 0 does not
    // mean that the server was asked.
    EXPECT_EQ(cuBackRename(sess, 7, 1, "/home/u", "/a.txt", "/home/u", "/a.txt"), 0);
    EXPECT_TRUE(link.sent.empty());
    // Only a changed name goes out, whichever one it is.
    EXPECT_EQ(cuBackRename(sess, 7, 1, "/home/u", "/a.txt", "/home/u", "/b.txt"), 0);
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(ObjVerbs, OwnerAndNodeGoInTheServerCodePageAndObjectNamesAsTheyAre)
{
    // From here on the owner and the node are converted for the server, while the object names
    // keep their bytes because they have to match the names on the client's disk exactly.
    sess->sessSetUint8(sess, SESS_U8_SERVERCODEPAGE, CP_EBCDIC);
    // Null attributes still get a pair: the length is 0, but the start is 17, the place where they
    // would have begun.
    ASSERT_EQ(cuBackIns(sess, object("/home/u", "/a.txt"), 1, 3, 4, "root", nullptr, 0, 0, 0, 1), 0);
    EXPECT_EQ(sent().back(), Layout(141, 43)
                                 .u32(4, 7)
                                 .u8(8, 1)
                                 .pair(9, 0, 8)
                                 .pair(13, 8, 5)
                                 .u32(17, 4)
                                 .u32(21, 3)
                                 .pair(25, 13, 4)
                                 .pair(29, 17, 0)
                                 .u8(42, 1)
                                 .var("/home/u/a.txt")
                                 .var(ebcdic("root"))
                                 .done());
    link.sent.clear();
    // The node is put in upper case before it is converted, hence the expected ebcdic("ND"). The
    // 0x18 that stands for an asterisk is not converted, in the owner or in the object names.
    ASSERT_EQ(cuBackQry(sess, "nd", object("/u", "/*"), 1, 0, 0, "jo*", 255, 2, nullptr), 0);
    EXPECT_EQ(sent().back(), Layout(71, 43)
                                 .pair(4, 0, 2)
                                 .u32(8, 7)
                                 .u8(12, 1)
                                 .pair(13, 2, 3)
                                 .pair(17, 5, 1)
                                 .pair(29, 6, 3)
                                 .u8(33, 255)
                                 .u8(35, 2)
                                 .var(ebcdic("ND"))
                                 .var("/u/\x18")
                                 .var(ebcdic("jo") + "\x18")
                                 .done());
}

TEST_F(ObjVerbs, NamesThatCannotGoOutAreRefusedWithoutSending)
{
    // 40001 characters, more than the verb buffer takes. The builders have to notice this before
    // they copy the name.
    const std::string longPath = "/" + std::string(40000, 'p');
    const struct {
        const char *what;
        std::string hl, ll;
    } cases[] = {
        {"names longer than the verb buffer", longPath, "/a"},
        {"an empty low-level name cannot carry the shift", "/home/u", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fileSpec_t *f = object(c.hl.c_str(), c.ll.c_str());
        // Backup, archive and access-rule builders refuse the same names with the same code, 109,
        // and the link stays empty after all four calls.
        EXPECT_EQ(cuBackIns(sess, f, 1, 3, 4, "root", nullptr, 0, 0, 0, 1), 109);
        EXPECT_EQ(cuBackDel(sess, f, 1, 4), 109);
        EXPECT_EQ(cuArchIns(sess, f, 1, 3, 4, nullptr, nullptr, nullptr, 0, 0, 0, 1), 109);
        // cuAuthDef runs its own transaction. An empty link therefore also shows that the names
        // were checked before BeginTxn went out.
        EXPECT_EQ(cuAuthDef(sess, 11, "nd", "joe", f), 109);
        EXPECT_TRUE(link.sent.empty());
    }
    // A verb of a transaction of its own is refused before the transaction begins.
    EXPECT_EQ(cuFSAdd(sess, longPath.c_str(), "T", nullptr, 0, '/', 0, 0, 0, 0, 0), 109);
    EXPECT_EQ(cuFSQry(sess, nullptr, longPath.c_str()), 109);
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(ObjVerbs, ASendFailureIsReturnedAndLogged)
{
    // Makes the peer's write fail with -50. The builder has to hand that code on unchanged and log
    // a message, found here by the number that numberOnly prints.
    link.writeRc = -50;
    EXPECT_EQ(cuBackDel(sess, object("/home/u", "/a.txt"), 1, 4), -50);
    EXPECT_NE(errorLog().find("msg 20084"), std::string::npos) << errorLog();
}

// ---- Archive verbs

TEST_F(ObjVerbs, ArchiveVerbsMatchTheirLayouts)
{
    // Needed by the cuArchUpd rows, which would be refused with 58 at a lower level.
    sess->sessSetServerLevel(sess, 3, 1, 2, 1);
    const Bytes attr = {0x06, 0x06};
    // ArchIns and ArchUpd treat a description differently: "a*b" is inserted byte for byte, while
    // "x*?" is sent in an update as x, 0x18, 0x19. The order differs too: owner, description,
    // attributes in ArchIns, but owner, attributes, description in ArchUpd. In the first row the
    // null owner has length 0 at 13, so the description also starts at 13 and the attributes at
    // 16. A field left out of ArchUpd keeps its pair at zero.
    const Case cases[] = {
        {"ArchIns sends the description as given and a null owner empty",
         [&](Sess_o *s, fileSpec_t *f) { return cuArchIns(s, f, 1, 3, 4, nullptr, "a*b", attr.data(), 2, 0, 512, 2); },
         Layout(137, 47)
             .u32(4, 7)
             .u8(8, 1)
             .pair(9, 0, 8)
             .pair(13, 8, 5)
             .u32(17, 4)
             .u32(21, 3)
             .pair(25, 13, 0)
             .pair(29, 13, 3)
             .pair(33, 16, 2)
             .u32(41, 512)
             .u8(46, 2)
             .var("/home/u/a.txta*b")
             .var(attr)
             .done()},
        {"ArchIns with owner, no description",
         [&](Sess_o *s, fileSpec_t *f) { return cuArchIns(s, f, 2, 3, 4, "joe", nullptr, attr.data(), 2, 1, 0, 1); },
         Layout(137, 47)
             .u32(4, 7)
             .u8(8, 2)
             .pair(9, 0, 8)
             .pair(13, 8, 5)
             .u32(17, 4)
             .u32(21, 3)
             .pair(25, 13, 3)
             .pair(29, 16, 0)
             .pair(33, 16, 2)
             .u32(37, 1)
             .u8(46, 1)
             .var("/home/u/a.txtjoe")
             .var(attr)
             .done()},
        {"ArchUpd with nothing to update is 26 bytes",
         [](Sess_o *s, fileSpec_t *) { return cuArchUpd(s, 1, 2, 1, nullptr, nullptr, 0, nullptr, 0); },
         Layout(138, 26).u32(4, 1).u32(8, 2).done()},
        {"ArchUpd encodes the description",
         [&](Sess_o *s, fileSpec_t *) { return cuArchUpd(s, 1, 2, 1, "joe", attr.data(), 2, "x*?", 7); },
         Layout(138, 26)
             .u32(4, 1)
             .u32(8, 2)
             .u16(12, 7)
             .pair(14, 0, 3)
             .pair(18, 3, 2)
             .pair(22, 5, 3)
             .var("joe")
             .var(attr)
             .var("x\x18\x19")
             .done()},
        {"ArchUpd with a description only",
         [](Sess_o *s, fileSpec_t *) { return cuArchUpd(s, 0, 9, 1, nullptr, nullptr, 0, "new", 4); },
         Layout(138, 26).u32(8, 9).u16(12, 4).pair(22, 0, 3).var("new").done()},
        {"ArchDel is 12 bytes", [](Sess_o *s, fileSpec_t *) { return cuArchDel(s, 0xA1B2C3D4, 0x01020304); },
         Layout(136, 12).u32(4, 0xA1B2C3D4).u32(8, 0x01020304).done()},
        {"ArchQry with a null owner and no dates",
         [](Sess_o *s, fileSpec_t *f) {
             // All four dates are null: the two lower bounds, at bytes 34 and 48, stay zero and
             // the upper ones, at 41 and 55, get kPlusInfinity. The null owner becomes an asterisk
             // at 15, and the empty description has length 0 at 16.
             return cuArchQry(s, "nd", f, 1, 0, 0, nullptr, 2, nullptr, nullptr, nullptr, nullptr, "");
         },
         Layout(70, 67)
             .pair(4, 0, 2)
             .u32(8, 7)
             .u8(12, 1)
             .pair(13, 2, 8)
             .pair(17, 10, 5)
             .pair(29, 15, 1)
             .u8(33, 2)
             .raw(41, kPlusInfinity)
             .raw(55, kPlusInfinity)
             .pair(62, 16, 0)
             .var("ND/home/u/a.txt\x18")
             .done()},
        {"ArchQry with dates and an encoded description",
         [](Sess_o *s, fileSpec_t *f) {
             // As in cuBackQry, the two numbers go out reversed, 2 at byte 21 and 1 at byte 25.
             // The description is a pattern in a query, so its asterisk is encoded, unlike the one
             // given to ArchIns.
             return cuArchQry(s, "nd", f, 2, 1, 2, "jo", 1, &kDate, &kDate, &kDate, &kDate, "*");
         },
         Layout(70, 67)
             .pair(4, 0, 2)
             .u32(8, 7)
             .u8(12, 2)
             .pair(13, 2, 8)
             .pair(17, 10, 5)
             .u32(21, 2)
             .u32(25, 1)
             .pair(29, 15, 2)
             .u8(33, 1)
             .raw(34, kDateBytes)
             .raw(41, kDateBytes)
             .raw(48, kDateBytes)
             .raw(55, kDateBytes)
             .pair(62, 17, 1)
             .var("ND/home/u/a.txtjo\x18")
             .done()},
        {"ArchDescQry: node, description, owner",
         [](Sess_o *s, fileSpec_t *) { return cuArchDescQry(s, "nd", nullptr, &kDate, nullptr, "d*"); },
         Layout(69, 46)
             .pair(4, 0, 2)
             .pair(8, 2, 2)
             .pair(12, 4, 1)
             .raw(16, kDateBytes)
             .raw(23, kPlusInfinity)
             .var("NDd\x18\x18")
             .done()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        link.sent.clear();
        ASSERT_EQ(c.build(sess, object("/home/u", "/a.txt")), 0);
        auto verbs = sent();
        // One verb and no BeginTxn or EndTxn around it: the caller of these builders has to open
        // and close the transaction.
        ASSERT_EQ(verbs.size(), 1u);
        EXPECT_EQ(verbs[0], c.expected);
    }
}

// A verb that lets the server wait for a volume lifts the bound on the wait for its next answer, and only on
// that one: the answer after it is waited for as long as the session allows again.
TEST_F(ObjVerbs, VerbsThatLetTheServerWaitForAVolumeHoldTheNextAnswer)
{
    const vrUint64_t id{0, 5};
    // One call and whether it should lift the bound. For the two insert verbs and the retrieve
    // verb this depends on the mount-wait argument, for cuMediaMountResp on the response code: 1
    // and 4 wait, 2 and 3 do not.
    struct Hold {
        const char *what;
        std::function<int(Sess_o *, fileSpec_t *)> send;
        bool held;
    };
    const Hold cases[] = {
        {"BackIns may wait",
         [](Sess_o *s, fileSpec_t *f) { return cuBackIns(s, f, 1, 3, 4, "", nullptr, 0, 0, 1, CU_MOUNTWAIT_YES); },
         true},
        {"BackIns may not wait",
         [](Sess_o *s, fileSpec_t *f) { return cuBackIns(s, f, 1, 3, 4, "", nullptr, 0, 0, 1, CU_MOUNTWAIT_NO); },
         false},
        {"ArchIns may wait",
         [](Sess_o *s, fileSpec_t *f) {
             return cuArchIns(s, f, 1, 3, 4, nullptr, "d", nullptr, 0, 0, 1, CU_MOUNTWAIT_YES);
         },
         true},
        {"ArchIns may not wait",
         [](Sess_o *s, fileSpec_t *f) {
             return cuArchIns(s, f, 1, 3, 4, nullptr, "d", nullptr, 0, 0, 1, CU_MOUNTWAIT_NO);
         },
         false},
        {"ObjRtrv may wait", [&](Sess_o *s, fileSpec_t *) { return cuObjRtrv(s, &id, 1, 1, CU_MOUNTWAIT_YES); }, true},
        {"ObjRtrv may not wait", [&](Sess_o *s, fileSpec_t *) { return cuObjRtrv(s, &id, 1, 1, CU_MOUNTWAIT_NO); },
         false},
        {"mount and wait", [](Sess_o *s, fileSpec_t *) { return cuMediaMountResp(s, 1); }, true},
        {"cancel the mount", [](Sess_o *s, fileSpec_t *) { return cuMediaMountResp(s, 2); }, false},
        {"skip the object", [](Sess_o *s, fileSpec_t *) { return cuMediaMountResp(s, 3); }, false},
        {"wait without prompts", [](Sess_o *s, fileSpec_t *) { return cuMediaMountResp(s, 4); }, true},
    };
    // Gives the session a bound of 300. It has to differ from 0, because a recorded wait of 0 is
    // how the peer shows that there was no bound.
    sess->sessFillSCBsignonE(sess, 300);
    for (const Hold &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.send(sess, object("/d", "/f")), 0);
        std::vector<uint32_t> waits;
        // Two answers are received for each call. The first shows whether the bound was lifted and
        // the second that it is back, so a held call gives {0, 300} and any other {300, 300}.
        for (int i = 0; i < 2; ++i) {
            // Emptied before the receive, so that the first entry belongs to this answer and not
            // to an earlier one.
            link.answerWaits.clear();
            // The kind of verb does not matter here, since the test looks at the wait and not at
            // the contents.
            link.feed(verb(VB_Ping));
            ASSERT_EQ(sess->sessRecvVerb(sess, sess->sessGetBufferP(sess), sessGetBufferSize(sess)), 0);
            ASSERT_FALSE(link.answerWaits.empty());
            waits.push_back(link.answerWaits[0]);
        }
        EXPECT_EQ(waits, (std::vector<uint32_t>{c.held ? 0u : 300u, 300u}));
    }
}

TEST_F(ObjVerbs, ArchUpdNeedsServerLevel3121)
{
    const struct {
        uint16_t v, r, l, s;
        int rc;
    } cases[] = {{3, 1, 2, 0, 58}, {3, 1, 2, 1, 0}, {2, 9, 9, 9, 58}, {4, 0, 0, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << "." << c.r << "." << c.l << "." << c.s);
        link.sent.clear();
        // Fills the start of the verb buffer with a marker. After a refusal the first byte has to
        // be 0xEE still, which shows that the level was checked before building began.
        memset(buffer(), 0xEE, 64);
        sess->sessSetServerLevel(sess, c.v, c.r, c.l, c.s);
        EXPECT_EQ(cuArchUpd(sess, 1, 2, 1, "joe", nullptr, 0, nullptr, 1), c.rc);
        EXPECT_EQ(sent().size(), c.rc == 0 ? 1u : 0u);
        if (c.rc != 0) { EXPECT_EQ(buffer()[0], 0xEE) << "the verb buffer was touched"; }
    }
}

// ---- File-space verbs

TEST_F(ObjVerbs, FileSpaceVerbsMatchTheirLayouts)
{
    const unsigned char info[] = {1, 2, 3, 4};
    // The halves are written high first, so each of the four numbers shows up in its own place in
    // FSUpd: occupancy 3 and 4 at bytes 23 and 27, capacity 1 and 2 at 31 and 35.
    const vrUint64_t capacity = {1, 2}, occupancy = {3, 4};
    // A variable because cuFSUpd takes its optional values by pointer, where null means that the
    // field is left out.
    const uint8_t delimiter = '/';
    const Case cases[] = {
        {"FSAdd puts occupancy before capacity",
         [&](Sess_o *s, fileSpec_t *) { return cuFSAdd(s, "/home", "EXT4", info, 4, '/', 0, 0, 1000, 0, 500); },
         Layout(176, 35)
             .pair(4, 0, 5)
             .pair(8, 5, 4)
             .pair(12, 9, 4)
             .u8(16, '/')
             .u32(23, 500)
             .u32(31, 1000)
             .var("/homeEXT4")
             .var(Bytes(info, info + 4))
             .done()},
        {"FSUpd with action 8 and nothing else is 39 bytes",
         [](Sess_o *s, fileSpec_t *) {
             // Null pointers leave their fields at zero, so the verb is the fixed part of 39 bytes
             // with the id and the action.
             return cuFSUpd(s, 12, 8, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
         },
         Layout(177, 39).u32(4, 12).u16(8, 8).done()},
        {"FSUpd with every optional field",
         [&](Sess_o *s, fileSpec_t *) {
             return cuFSUpd(s, 12, 0xE7, "/new", "XFS", info, 4, &capacity, &occupancy, &delimiter);
         },
         Layout(177, 39)
             .u32(4, 12)
             .u16(8, 0xE7)
             .pair(10, 0, 4)
             .pair(14, 4, 3)
             .pair(18, 7, 4)
             .u8(22, '/')
             .u32(23, 3)
             .u32(27, 4)
             .u32(31, 1)
             .u32(35, 2)
             .var("/newXFS")
             .var(Bytes(info, info + 4))
             .done()},
        {"FSUpd writes fields by their presence, not by the mask",
         [&](Sess_o *s, fileSpec_t *) {
             // The mask is just 1, yet both the type and the capacity are sent, and the mask goes
             // out as given. A caller has to keep the mask and the pointers in step, as the
             // builder does not compare them.
             return cuFSUpd(s, 12, 1, nullptr, "XFS", nullptr, 0, &capacity, nullptr, nullptr);
         },
         Layout(177, 39).u32(4, 12).u16(8, 1).pair(14, 0, 3).u32(31, 1).u32(35, 2).var("XFS").done()},
        {"FSDel is 9 bytes", [](Sess_o *s, fileSpec_t *) { return cuFSDel(s, 0x0A0B0C0D, 11); },
         Layout(178, 9).u32(4, 0x0A0B0C0D).u8(8, 11).done()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        link.sent.clear();
        // Queued before the call, because the builder sends BeginTxn, its verb and EndTxn and then
        // reads the vote before it returns.
        answerEndTxn(1, 0);
        ASSERT_EQ(c.build(sess, nullptr), 0);
        auto verbs = sent();
        // Checked before the indexing below; a builder that stopped early would leave fewer than
        // three verbs.
        ASSERT_EQ(verbs.size(), 3u);
        EXPECT_EQ(verbs[0], verb(VB_BeginTxn));
        EXPECT_EQ(verbs[1], c.expected);
        EXPECT_EQ(verbs[2], verb(VB_EndTxn, {1, 0})) << "EndTxn votes commit";
    }
}

TEST_F(ObjVerbs, FSQryLeavesItsTransactionOpen)
{
    // The query sends BeginTxn and its own verb but no EndTxn, because the records still have to
    // be read within that transaction. No answer is queued, so the call returns without waiting
    // for one.
    ASSERT_EQ(cuFSQry(sess, "nd", "/h*"), 0);
    auto verbs = sent();
    ASSERT_EQ(verbs.size(), 2u);
    EXPECT_EQ(verbs[0], verb(VB_BeginTxn));
    EXPECT_EQ(verbs[1], Layout(179, 12).pair(4, 0, 2).pair(8, 2, 3).var("ND/h\x18").done());
    link.sent.clear();
    ASSERT_EQ(cuFSQry(sess, nullptr, "*"), 0);
    EXPECT_EQ(sent().back(), Layout(179, 12).pair(8, 0, 1).var("\x18").done()) << "no node: its pair stays zero";
}

// ---- Access-rule verbs

TEST_F(ObjVerbs, AccessRuleVerbsMatchTheirLayouts)
{
    const Case cases[] = {
        {"AuthDef encodes every name and shifts the pattern",
         [](Sess_o *s, fileSpec_t *) {
             fileSpec_t *p = fmNewFileSpec("/home", "/u", "/*");
             fmSetfsID(p, 5);
             int rc = cuAuthDef(s, 11, "nd*", "jo?", p);
             fmDeleteFileSpec(p);
             return rc;
         },
         Layout(193, 25)
             .u8(4, 11)
             .pair(5, 0, 3)
             .pair(9, 3, 3)
             .u32(13, 5)
             .pair(17, 6, 3)
             .pair(21, 9, 1)
             .var("ND\x18jo\x19/u/\x18")
             .done()},
        {"AuthDel is 8 bytes", [](Sess_o *s, fileSpec_t *) { return cuAuthDel(s, 77); },
         Layout(3, 8).u32(4, 77).done()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        link.sent.clear();
        answerEndTxn(1, 0);
        ASSERT_EQ(c.build(sess, nullptr), 0);
        auto verbs = sent();
        ASSERT_EQ(verbs.size(), 3u);
        // Just the middle verb is compared here; the count above makes sure that something stands
        // before and after it.
        EXPECT_EQ(verbs[1], c.expected);
    }
    link.sent.clear();
    // Like cuFSQry, this leaves its transaction open for the rules to be read, hence two verbs and
    // no queued answer.
    ASSERT_EQ(cuAuthQry(sess), 0);
    auto verbs = sent();
    ASSERT_EQ(verbs.size(), 2u);
    EXPECT_EQ(verbs[0], verb(VB_BeginTxn));
    EXPECT_EQ(verbs[1], verb(4)) << "AuthQry is the bare header";
}

// ---- Verbs with a transaction of their own

TEST_F(ObjVerbs, OwnTransactionsAnswerWithTheServersVote)
{
    // A commit gives 0 and an abort gives its reason. An abort with reason 0 would look like a
    // success if it were passed on, so it becomes 136, the same code as for an answer that is not
    // an EndTxn.
    const struct {
        const char *what;
        Bytes answer;
        int rc;
    } answers[] = {
        {"commit", verb(VB_EndTxn, {1, 0}), 0},
        {"abort with a reason gives the reason", verb(VB_EndTxn, {2, 5}), 5},
        {"abort with reason 2", verb(VB_EndTxn, {2, 2}), 2},
        {"an abort without a reason is not a success", verb(VB_EndTxn, {2, 0}), 136},
        {"another verb for an answer", verb(VB_ConfirmResp, {1}), 136},
    };
    // The calls that complete their own transaction. cuFSQry and cuAuthQry are left out, because
    // they return before any vote.
    const struct {
        const char *what;
        std::function<int(Sess_o *)> call;
    } verbs[] = {
        {"FSAdd", [](Sess_o *s) { return cuFSAdd(s, "/home", "EXT4", nullptr, 0, '/', 0, 0, 0, 0, 0); }},
        {"FSUpd", [](Sess_o *s) { return cuFSUpd(s, 3, 8, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr); }},
        {"FSDel", [](Sess_o *s) { return cuFSDel(s, 3, 11); }},
        {"AuthDel", [](Sess_o *s) { return cuAuthDel(s, 3); }},
        {"AuthDef",
         [](Sess_o *s) {
             fileSpec_t *p = fmNewFileSpec("/home", "/u", "/*");
             fmSetfsID(p, 5);
             int rc = cuAuthDef(s, 10, "nd", "joe", p);
             fmDeleteFileSpec(p);
             return rc;
         }},
    };
    for (const auto &v : verbs) {
        // Each call is run against each answer, 25 combinations on the same session, so every
        // round has to leave the session usable for the next.
        for (const auto &a : answers) {
            SCOPED_TRACE(testing::Message() << v.what << ": " << a.what);
            link.feed(a.answer);
            EXPECT_EQ(v.call(sess), a.rc);
            // The answer must have been read in full, even a refused one. Anything left over would
            // be taken as the answer of the next combination.
            EXPECT_EQ(link.unread(), 0u);
            // Some answers can leave the session in its error state; it is then initialised again
            // so that the next call does not fail for that reason.
            if (sess->sessIsTransErr(sess)) sess->sessInit(sess);
        }
    }
}

TEST_F(ObjVerbs, OwnTransactionStopsAtTheFirstFailingStep)
{
    // The first write is already refused, so the transaction stops at BeginTxn: the code -50 comes
    // back, nothing is recorded as sent and no vote is waited for. The logged number is 20111, not
    // the 20084 of a failed cuBackDel.
    link.writeRc = -50;
    EXPECT_EQ(cuFSDel(sess, 3, 11), -50);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_NE(errorLog().find("msg 20111"), std::string::npos) << errorLog();
}

} // namespace
