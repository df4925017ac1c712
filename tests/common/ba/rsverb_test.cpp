// The restore engine's verbs as they go on the wire, written down here from their layouts: the no-query
// restore request with its name list, the restartable-restore query and the reading of its answers and ends,
// the cancel in its own transaction, the options-info string, and the readers of the server-driven stream.
#include "common/ba/restobj.h"
#include "common/ba/rsverb.h"
#include "common/com/sessobj.h"
#include "common/cu/curtrv.h"
#include "common/cu/cutxn.h"
#include "common/filem/filespec.h"
#include "common/ut/trace.h"
#include "tests/support/sessfixture.h"
#include "tests/support/verblayout.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

using fakelink::sentVerbs;
using fakelink::verb;
using verblayout::Layout;
using Bytes = std::vector<unsigned char>;

namespace {

// Two length bytes, high byte first, then the text: "/u/" becomes 00 03 2F 75 2F. The length comes
// from the string object, so a text built with an explicit size keeps its zero byte and counts it,
// as the ten bytes of the source in kInfo do.
Bytes counted(const std::string &s)
{
    Bytes b = {static_cast<unsigned char>(s.size() >> 8), static_cast<unsigned char>(s.size())};
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The bare text without a length, for strings whose length field is written separately to be
// wrong.
Bytes bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

// A typical options-info string: modes, the source, no destination, if-newer.
const Bytes kInfo = cat({{1, 2, 1}, counted(std::string("/home/u/*\0", 10)), counted(""), {0}});

// Renders a message as its number alone, so the tests can look for "msg 20120" in the error log
// without depending on the wording of messages.
int numberOnly(char *buf, size_t size, unsigned msgno, va_list) { return snprintf(buf, size, "msg %u\n", msgno); }

// Adds to the fake session a message formatter that prints numbers, and a list of file specs freed
// at the end. Tests can then build a spec inside the argument list of a call and still have it
// released.
class RestoreVerbs : public fakelink::SessionFixture {
protected:
    std::vector<fileSpec_t *> specs;
    void SetUp() override
    {
        SessionFixture::SetUp();
        trServices_t services{};
        services.formatMessage = numberOnly;
        trSetServices(&services);
    }
    void TearDown() override
    {
        for (fileSpec_t *s : specs) fmDeleteFileSpec(s);
        SessionFixture::TearDown();
    }
    // The file-space id defaults to 7, which the layout test expects at offset 8. It has to be
    // non-zero for a request to go out, since a source with id 0 is refused.
    fileSpec_t *spec(const char *fs, const char *hl, const char *ll, uint32_t fsID = 7)
    {
        fileSpec_t *s = fmNewFileSpec(fs, hl, ll);
        fmSetfsID(s, fsID);
        specs.push_back(s);
        return s;
    }
    std::vector<Bytes> sent() { return sentVerbs(link); }
    // The bytes of the confirm size are all different, so a field written in the wrong byte order
    // cannot pass for the right one.
    static OptionsInfo_t settings()
    {
        OptionsInfo_t o{};
        o.objectTypes = RS_OBJ_BOTH;
        o.promptMode = RS_PROMPT_NONE;
        o.form = RS_FORM;
        o.skipFlag = 1;
        o.txnByteLimit = 0x00200000;
        o.confirmFileSize = 0x01020304;
        return o;
    }
};

TEST_F(RestoreVerbs, NoQueryRestoreWrittenFieldByField)
{
    const OptionsInfo_t o = settings();
    // The year takes two bytes, high byte first: 0x07D5 is 2005. Month, day, hour, minute and
    // second follow in one byte each.
    const nfDate pit{{0x07, 0xD5}, 3, 4, 5, 6, 7};
    ASSERT_EQ(cuNoQryRestore(sess, spec("/home", "/u", "/f*"), "node1", "bob", &o, 1, kInfo.data(),
                             static_cast<uint16_t>(kInfo.size()), &pit),
              0);
    auto v = sent();
    ASSERT_EQ(v.size(), 1u);
    // The path gains a closing slash, the name loses its leading one, and the asterisk goes out as
    // the byte 0x18. So "/u" and "/f*" become "/u/" and "f" followed by 0x18, each with its own
    // length in front.
    const Bytes names = cat({counted("/u/"), counted("f\x18")});
    // Offsets in the pairs count from the end of the 58 fixed bytes. NODE1 is at 0, bob at 5, and
    // the name list at 5 + 3 = 8. That list takes 2 + 3 + 2 + 2 = 9 bytes, so the options info
    // starts at 17 and its 18 bytes bring the verb to 93. The whole verb is compared, so bytes
    // outside the named fields count as well.
    const Bytes want = Layout(83, 58)
                           .pair(4, 0, 5)
                           .u32(8, 7)
                           .u8(12, 5)
                           .pair(13, 5, 3)
                           .raw(17, {0x07, 0xD5, 3, 4, 5, 6, 7})
                           .u8(25, 1)
                           .u8(27, 2)
                           .u16(28, 1)
                           .u16(30, 8)
                           .u8(32, 2)
                           .u8(33, 1)
                           .u32(34, 0x00200000)
                           .u32(38, 0x01020304)
                           .pair(42, static_cast<unsigned>(8 + names.size()), static_cast<unsigned>(kInfo.size()))
                           .var("NODE1")
                           .var("bob")
                           .var(names)
                           .var(kInfo)
                           .done();
    EXPECT_EQ(v[0], want);
}

TEST_F(RestoreVerbs, NoQueryRestoreNamesOwnerAndRestartFlag)
{
    // An empty path is sent as "/", and an empty or null owner as 0x18. A question mark becomes
    // 0x19, and the node goes out in capitals. The restart byte is set for the value 1 alone: 2
    // and -1 both give 0. One expected path is split into two literals because a "b" straight
    // after \x19 would be read as part of the hex number.
    const struct {
        const char *hl, *ll, *owner, *node;
        int restart;
        std::string path, name, sentOwner, sentNode;
        unsigned restartByte;
    } cases[] = {
        {"", "/a", "bob", "n", 1, "/", "a", "bob", "N", 1},
        {"/home", "/*", "", "Mixed", 2, "/home/", "\x18", "\x18", "MIXED", 0},
        {"/home/*", "", nullptr, "x", 0, "/home/\x18", "", "\x18", "X", 0},
        {"/a?b", "/c?", "o*", "x", -1,
         "/a\x19"
         "b/",
         "c\x19", "o\x18", "X", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.hl) + " " + c.ll);
        // Drops the verb of the case before, so that exactly one is expected each time.
        link.sent.clear();
        const OptionsInfo_t o = settings();
        ASSERT_EQ(cuNoQryRestore(sess, spec("/fs", c.hl, c.ll), c.node, c.owner, &o, c.restart, nullptr, 0, nullptr),
                  0);
        auto v = sent();
        ASSERT_EQ(v.size(), 1u);
        const Bytes &b = v[0];
        // Reads a variable field through its pair: two bytes of offset from the end of the fixed
        // part, then two bytes of length.
        auto field = [&](size_t pair) {
            const size_t at = 58 + GetTwo(&b[pair]);
            return std::string(b.begin() + at, b.begin() + at + GetTwo(&b[pair + 2]));
        };
        EXPECT_EQ(field(4), c.sentNode);
        EXPECT_EQ(field(13), c.sentOwner);
        // The name list has just its offset in the fixed part; the lengths of path and name stand
        // inside the list. For the path "/" the name's length is at list + 3 and its text starts
        // at list + 5.
        const size_t list = 58 + GetTwo(&b[30]);
        const size_t pathLen = GetTwo(&b[list]);
        EXPECT_EQ(std::string(b.begin() + list + 2, b.begin() + list + 2 + pathLen), c.path);
        const size_t nameLen = GetTwo(&b[list + 2 + pathLen]);
        EXPECT_EQ(std::string(b.begin() + list + 4 + pathLen, b.begin() + list + 4 + pathLen + nameLen), c.name);
        EXPECT_EQ(b[33], c.restartByte);
        EXPECT_EQ(Bytes(b.begin() + 17, b.begin() + 24), Bytes(7, 0)) << "no point in time";
        // The length half of the options-info pair at 42, zero because none was passed.
        EXPECT_EQ(GetTwo(&b[44]), 0u);
        // With no options info the verb must end right after the name.
        EXPECT_EQ(b.size(), list + 4 + pathLen + nameLen);
    }
}

TEST_F(RestoreVerbs, RequestsThatCannotBeSentAreRefused)
{
    const OptionsInfo_t o = settings();
    EXPECT_EQ(cuNoQryRestore(sess, spec("/fs", "/a", "/b", 0), "n", "", &o, 0, nullptr, 0, nullptr), RC_INVALID_ARG)
        << "a source without a file-space id";
    // A path as long as the whole buffer leaves no room for the fixed part and the other fields.
    // The leading slash keeps its form right, so the length is the one thing wrong with it.
    std::string longPath(bufferSize(), 'p');
    longPath[0] = '/';
    EXPECT_EQ(cuNoQryRestore(sess, spec("/fs", longPath.c_str(), "/b"), "n", "", &o, 0, nullptr, 0, nullptr),
              RC_INVALID_ARG);
    std::string longOwner(bufferSize(), 'o');
    EXPECT_EQ(cuRestQry(sess, "n", longOwner.c_str()), RC_INVALID_ARG);
    // The refusals must come before anything is written, otherwise the server would hold a request
    // that the caller believes failed.
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(RestoreVerbs, NoQueryRestoreToAnEbcdicServerConvertsNodeAndOwnerOnly)
{
    // Set on the session before the request is built, as the conversion depends on the server's
    // code page and not on an argument of the call.
    sess->sessSetUint8(sess, SESS_U8_SERVERCODEPAGE, 22);
    const OptionsInfo_t o = settings();
    ASSERT_EQ(cuNoQryRestore(sess, spec("/fs", "/ab", "/c"), "ab", "c*", &o, 0, nullptr, 0, nullptr), 0);
    auto v = sent();
    ASSERT_EQ(v.size(), 1u);
    const Bytes var(v[0].begin() + 58, v[0].end());
    // 0xC1 0xC2 is "AB" and 0x83 is "c" in EBCDIC. The any-match byte 0x18 stays as it is, and
    // path and name keep their ASCII bytes with the usual lengths.
    EXPECT_EQ(var, cat({{0xC1, 0xC2}, {0x83, 0x18}, counted("/ab/"), counted("c")}));
}

// An empty owner is not left out but sent as the single byte 0x18, so in the second verb its pair
// reads offset 1, length 1.
TEST_F(RestoreVerbs, RestartQueryLayout)
{
    ASSERT_EQ(cuRestQry(sess, "node1", "bob"), 0);
    ASSERT_EQ(cuRestQry(sess, "n", ""), 0);
    auto v = sent();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], Layout(98, 20).pair(4, 0, 5).pair(8, 5, 3).var("NODE1").var("bob").done());
    EXPECT_EQ(v[1], Layout(98, 20).pair(4, 0, 1).pair(8, 1, 1).var("N").var("\x18").done());
}

// One answer of the restartable-restore query as a server sends it.
Bytes restartAnswer(const std::string &node, const std::string &owner, const Bytes &info)
{
    // The three texts lie one after another, so the options info starts at the summed length of
    // node and owner: for NODE1 and bob at 8, with 65 + 8 + 18 = 91 bytes in all for kInfo. The
    // 0xEE bytes at 35 to 38 and at 40 belong to no value the tests expect, so a reader that is
    // off by a field shows up. The two dates differ for the same reason.
    return Layout(99, 65)
        .pair(4, 0, static_cast<unsigned>(node.size()))
        .u32(8, 77)
        .u8(12, 1)
        .pair(13, static_cast<unsigned>(node.size()), static_cast<unsigned>(owner.size()))
        .raw(17, {0x07, 0xE8, 2, 29, 23, 59, 58})
        .raw(24, {0x07, 0xE7, 12, 31, 1, 2, 3})
        .u8(31, 4)
        .u8(32, 1)
        .u8(33, 6)
        .u8(34, 2)
        .u32(35, 0xEEEEEEEE)
        .u8(39, 2)
        .u8(40, 0xEE)
        .u32(41, 4096)
        .u32(45, 8192)
        .pair(49, static_cast<unsigned>(node.size() + owner.size()), static_cast<unsigned>(info.size()))
        .u32(53, 0x01020304)
        .var(node)
        .var(owner)
        .var(info)
        .done();
}

// One call takes one verb from the link: first the two answers, then the good end, which comes
// back as RC_MORE_DATA_END and not as 0. The table after that covers the other ways a list can
// end.
TEST_F(RestoreVerbs, RestartAnswersAndTheEndsOfTheList)
{
    link.feed(restartAnswer("NODE1", "bob", kInfo));
    link.feed(restartAnswer("NODE1", "\x18", {}));
    link.feed(verb(VB_EndTxn, {1, 0}));
    // Room for 64 characters and the closing zero. The last row of the table below sends a node of
    // 65 and must be refused.
    char node[65], owner[65];
    OptionsInfo_t o;
    const unsigned char *str = nullptr;
    uint16_t len = 0;
    ASSERT_EQ(cuGetRestQryResp(sess, node, owner, &o, &str, &len), 0);
    EXPECT_STREQ(node, "NODE1");
    EXPECT_STREQ(owner, "bob");
    // The call sets str to the bytes and fills no buffer of the caller, so they are compared
    // before the next call sets it again.
    EXPECT_EQ(Bytes(str, str + len), kInfo);
    EXPECT_EQ(o.objectTypes, 1);
    EXPECT_EQ(Bytes(o.startDate.year, o.startDate.year + 7), (Bytes{0x07, 0xE8, 2, 29, 23, 59, 58}));
    EXPECT_EQ(Bytes(o.pitDate.year, o.pitDate.year + 7), (Bytes{0x07, 0xE7, 12, 31, 1, 2, 3}));
    EXPECT_EQ(o.reserved1, 4);
    EXPECT_EQ(o.skipFlag, 1);
    EXPECT_EQ(o.reserved2, 6);
    EXPECT_EQ(o.promptMode, 2);
    EXPECT_EQ(o.form, 2);
    EXPECT_EQ(o.txnByteLimit, 4096u);
    EXPECT_EQ(o.confirmFileSize, 8192u);
    EXPECT_EQ(o.restoreId, 0x01020304u);
    ASSERT_EQ(cuGetRestQryResp(sess, node, owner, &o, &str, &len), 0);
    EXPECT_STREQ(owner, "*") << "the encoded any-match owner";
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(cuGetRestQryResp(sess, node, owner, &o, &str, &len), RC_MORE_DATA_END);

    // Reason 2 is the plain end of an empty list and is handed back without a log entry, while
    // another reason such as 9 is handed back and logged. Vote 2 with reason 0 cannot be passed
    // on, because 0 would tell the caller that an answer had been read; it becomes RC_PROTOCOL,
    // like a short end or a verb that does not belong.
    const struct {
        Bytes end;
        int rc;
        const char *logged;
    } ends[] = {
        {verb(VB_EndTxn, {2, 2}), 2, ""},
        {verb(VB_EndTxn, {2, 9}), 9, "msg 20120"},
        {verb(VB_EndTxn, {2, 0}), RC_PROTOCOL, "msg 20732"},
        {verb(VB_EndTxn, {1}), RC_PROTOCOL, "msg 20732"},
        {verb(VB_Ping), RC_PROTOCOL, "msg 20732"},
        {restartAnswer(std::string(65, 'n'), "bob", {}), RC_PROTOCOL, "msg 20732"},
    };
    for (const auto &e : ends) {
        // Emptied for each row, or a message logged by an earlier one would satisfy or spoil the
        // search.
        fakelink::errorLog().clear();
        link.feed(e.end);
        EXPECT_EQ(cuGetRestQryResp(sess, node, owner, &o, &str, &len), e.rc);
        const std::string log = fakelink::errorLog();
        // An empty text in the row means that no message whose number begins with 20 may appear.
        if (*e.logged) EXPECT_NE(log.find(e.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("msg 20"), std::string::npos) << "the plain end of an empty list is not logged: " << log;
    }
}

TEST_F(RestoreVerbs, MalformedRestartAnswersAreRefusedWithTheOutputsUntouched)
{
    Bytes fieldPast = restartAnswer("NODE1", "bob", kInfo);
    // The options-info length grows by one, so the field would end at 92 in a verb of 91 bytes.
    SetTwo(&fieldPast[51], GetTwo(&fieldPast[51]) + 1);
    Bytes shortFixed = Layout(99, 40).done();
    Bytes ownerPast = restartAnswer("NODE1", "bob", {});
    // The owner's offset now points far past the end, although its length is still right. Checking
    // the length alone would miss it.
    SetTwo(&ownerPast[13], 0xFFF0);
    for (const Bytes &bad : {fieldPast, shortFixed, ownerPast}) {
        // Every output starts with a value of its own, so a reader that stored the node before
        // finding the bad field behind it would be caught.
        char node[65] = "kept", owner[65] = "kept";
        OptionsInfo_t o{};
        o.restoreId = 5;
        const unsigned char *str = nullptr;
        uint16_t len = 9;
        EXPECT_EQ(rsParseRestQryResp(bad.data(), static_cast<uint32_t>(bad.size()), 21, node, owner, &o, &str, &len),
                  RC_PROTOCOL);
        EXPECT_STREQ(node, "kept");
        EXPECT_STREQ(owner, "kept");
        EXPECT_EQ(o.restoreId, 5u);
        EXPECT_EQ(str, nullptr);
        EXPECT_EQ(len, 9u);
    }
}

// The client opens the transaction and sends the cancel, and the server's EndTxn closes it. The
// answer is therefore fed before the call, which does not return until it has read one.
TEST_F(RestoreVerbs, CancelRestoreInItsOwnTransaction)
{
    RestartEntry_t e{};
    e.restoreId = 0x0A0B0C0D;
    e.startDate = nfDate{{0x07, 0xE8}, 1, 2, 3, 4, 5};
    // A refusal keeps its reason as the result, 2 in the second row. With reason 0 it would look
    // like success, so that becomes RC_PROTOCOL.
    const struct {
        Bytes answer;
        int rc;
    } cases[] = {
        {verb(VB_EndTxn, {1, 0}), 0},
        {verb(VB_EndTxn, {2, 2}), 2},
        {verb(VB_EndTxn, {2, 0}), RC_PROTOCOL},
        {verb(VB_Ping), RC_PROTOCOL},
    };
    for (const auto &c : cases) {
        link.sent.clear();
        link.feed(c.answer);
        EXPECT_EQ(cuCancelRestore(sess, &e), c.rc);
        auto v = sent();
        ASSERT_EQ(v.size(), 2u) << "BeginTxn and the cancel, no EndTxn of the client";
        EXPECT_EQ(v[0], verb(VB_BeginTxn));
        EXPECT_EQ(v[1], Layout(100, 26).u32(4, 0x0A0B0C0D).raw(8, {0x07, 0xE8, 1, 2, 3, 4, 5}).done());
    }
    // A failed write must come back with the link's own code. This stands last because the link
    // keeps failing once writeRc is set.
    link.writeRc = -50;
    EXPECT_EQ(cuCancelRestore(sess, &e), -50);
}

TEST_F(RestoreVerbs, OptionsInfoStringsReadBackOrRefused)
{
    // The string is three mode bytes, the counted source, the counted destination and the if-newer
    // byte. A name counts its closing zero, so "/a" is 00 03 2F 61 00. The destination may have
    // length 0, the source may not. In the row with a length past the end, 40 bytes are announced
    // and two follow.
    const struct {
        const char *what;
        Bytes text;
        int rc;
        std::string source, dest;
        uint8_t ifNewer;
    } cases[] = {
        {"no destination", kInfo, 0, "/home/u/*", "", 0},
        {"with destination", cat({{0, 3, 0}, counted(std::string("/a\0", 3)), counted(std::string("/t/\0", 4)), {1}}),
         0, "/a", "/t/", 1},
        {"source without its zero", cat({{0, 3, 0}, counted("/a"), counted(""), {1}}), RC_PROTOCOL, "", "", 0},
        {"zero inside a name", cat({{0, 3, 0}, counted(std::string("/a\0b\0", 5)), counted(""), {1}}), RC_PROTOCOL, "",
         "", 0},
        {"no source", cat({{0, 3, 0}, counted(""), counted(""), {1}}), RC_PROTOCOL, "", "", 0},
        {"length past the end", cat({{0, 3, 0}, {0, 40}, bytes("/a")}), RC_PROTOCOL, "", "", 0},
        {"if-newer byte missing", cat({{0, 3, 0}, counted(std::string("/a\0", 3)), counted("")}), RC_PROTOCOL, "", "",
         0},
        {"bytes after the end", cat({kInfo, {7}}), RC_PROTOCOL, "", "", 0},
        {"too short", {1, 2}, RC_PROTOCOL, "", "", 0},
    };
    for (const auto &c : cases) {
        rsOptionsInfo_t r{};
        EXPECT_EQ(rsParseOptionsInfo(c.text.data(), static_cast<uint32_t>(c.text.size()), &r), c.rc) << c.what;
        // A refused string has no fields worth comparing.
        if (c.rc != 0) continue;
        EXPECT_EQ(r.source, c.source) << c.what;
        EXPECT_EQ(r.destination, c.dest) << c.what;
        EXPECT_EQ(r.ifNewer, c.ifNewer) << c.what;
        // The replace mode is the second of the leading bytes: 2 in kInfo, 3 in the row with a
        // destination.
        EXPECT_EQ(r.replaceMode, c.text[1]) << c.what;
    }
}

TEST_F(RestoreVerbs, StreamReadersUndoTheBoundaryShift)
{
    // On the wire the slash between path and name closes the path: "/home/" at 0, length 6, and
    // "file" at 6, length 4. The reader gives it back to the name, so the caller gets "/home" and
    // "/file". The class follows at 10 and the attributes at 17.
    const Bytes ins = Layout(143, 66)
                          .pair(22, 0, 6)
                          .pair(26, 6, 4)
                          .pair(34, 10, 7)
                          .pair(42, 17, 3)
                          .var("/home/file")
                          .var("DEFAULT")
                          .var("ATR")
                          .done();
    char path[64], name[64], mc[64];
    rsInsNorm_t in{};
    ASSERT_EQ(rsParseInsNorm(ins.data(), static_cast<uint32_t>(ins.size()), path, name, mc, &in), 0);
    EXPECT_STREQ(path, "/home");
    EXPECT_STREQ(name, "/file");
    EXPECT_STREQ(mc, "DEFAULT");
    // The attributes come as a pointer and a length with no closing zero, so the length has to
    // bound the string.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(in.attrib), in.attribLength), "ATR");

    // The text splits into "VOL" at 0, "VO2" at 3, "/a/" at 6 and "b" at 9, and the slash moves
    // here in the same way.
    const Bytes mount =
        Layout(87, 36).pair(4, 0, 3).pair(8, 3, 3).pair(12, 6, 3).pair(16, 9, 1).var("VOLVO2/a/b").done();
    char v1[101], v2[101];
    ASSERT_EQ(rsParseMediaMount(mount.data(), static_cast<uint32_t>(mount.size()), 21, v1, v2, path, name), 0);
    EXPECT_STREQ(v1, "VOL");
    EXPECT_STREQ(v2, "VO2");
    EXPECT_STREQ(path, "/a");
    EXPECT_STREQ(name, "/b");

    uint32_t hi = 0, lo = 0;
    uint8_t status = 0;
    // The two halves of the id differ, so a reader that swapped them would fail. The verb is
    // exactly 4 + 4 + 4 + 1 = 13 bytes, with the status as the last one.
    const Bytes end = Layout(81, 13).u32(4, 1).u32(8, 2).u8(12, 5).done();
    ASSERT_EQ(rsParseEndObjData(end.data(), 13, &hi, &lo, &status), 0);
    EXPECT_EQ(hi, 1u);
    EXPECT_EQ(lo, 2u);
    EXPECT_EQ(status, 5);
    const Bytes endRestore = Layout(85, 5).u8(4, 14).done();
    ASSERT_EQ(rsParseEndNoQryRestore(endRestore.data(), 5, &status), 0);
    EXPECT_EQ(status, 14);

    // Refusals: a name its buffer cannot hold, a shift with nothing before the name, fields and verbs cut short.
    char small[5];
    // The buffer holds four characters and a zero, while "/home" needs six bytes. The reader must
    // refuse and not cut the path short, which would name another directory.
    EXPECT_EQ(rsParseInsNorm(ins.data(), static_cast<uint32_t>(ins.size()), small, name, mc, &in), RC_PROTOCOL);
    // The path is empty, so it has no closing slash that could move to the name "f".
    const Bytes atStart = Layout(143, 66).pair(22, 0, 0).pair(26, 0, 1).pair(34, 1, 0).pair(42, 1, 0).var("f").done();
    EXPECT_EQ(rsParseInsNorm(atStart.data(), static_cast<uint32_t>(atStart.size()), path, name, mc, &in), RC_PROTOCOL);
    // 60 bytes do not even cover the fixed part of 66.
    EXPECT_EQ(rsParseInsNorm(ins.data(), 60, path, name, mc, &in), RC_PROTOCOL);
    // A zero byte inside the name would cut it short to another name: refused, with what precedes it.
    const Bytes nul = Layout(143, 66)
                          .pair(22, 0, 6)
                          .pair(26, 6, 4)
                          .pair(34, 10, 0)
                          .pair(42, 10, 0)
                          .var(std::string("/home/f\0le", 10))
                          .done();
    // This refusal has a code of its own, and unlike the malformed answers above it leaves output
    // behind: the name up to the zero byte, "/f".
    EXPECT_EQ(rsParseInsNorm(nul.data(), static_cast<uint32_t>(nul.size()), path, name, mc, &in), RC_UNSAFE_NAME);
    EXPECT_STREQ(name, "/f");
    EXPECT_EQ(rsParseMediaMount(mount.data(), 30, 21, v1, v2, path, name), RC_PROTOCOL);
    // One byte short, which cuts off the status.
    EXPECT_EQ(rsParseEndObjData(end.data(), 12, &hi, &lo, &status), RC_PROTOCOL);
    EXPECT_EQ(rsParseEndObjData(endRestore.data(), 5, &hi, &lo, &status), RC_PROTOCOL) << "another verb";
}

} // namespace
