// The interface's own readers of query answers, fed records written down from their wire layouts: the name
// boundary, the restore-order key of the plain and enhanced forms, the two forms of the object information,
// the end of a list, and every length the server sends checked against the verb and the caller's buffers.
#include "api/apiqresp.h"
#include "api/vrkapi.h"
#include "common/cu/cuobjverb.h"
#include "common/fio/fioattr.h"
#include "tests/support/verblayout.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

using verblayout::Bytes;
using verblayout::Layout;

namespace {

// Builds query-answer verbs byte by byte and hands them to apiReadObjAnswer and apiReadFSAnswer,
// then compares return codes and outputs with what was put in. answer() and fsAnswer() lay out a
// fixed part followed by the variable texts, which the fixed part points to by offset and length.
// Outputs supplies the receiving buffers, preset so that a field the reader skipped can be told
// from one it wrote, and read() joins the two. Damaged verbs come from the same builders, changed
// afterwards at single bytes, so their offsets must stay in line with the layouts here.
const Bytes kIns = {0x07, 0xE9, 6, 1, 12, 30, 5};
// Both dates are seven bytes with the year first, high byte leading: 0x07E9 is 2025 and 0x07EA is
// 2026. The two differ in every byte, so a reader that swaps them or starts one byte off fails the
// comparisons.
const Bytes kExp = {0x07, 0xEA, 1, 2, 3, 4, 0};

// The object information of the current form: header of 20 bytes with the size estimate, then the bytes.
Bytes currentInfo(const std::string &info, uint32_t estHi = 0, uint32_t estLo = 0, uint8_t mark = 2)
{
    // The length of the information sits in bytes 3 and 4, high byte first, and does not count the
    // header. Byte 7 is the mark, which a test sets to 1 to have the block refused.
    Bytes b = {5,  5,   20,  static_cast<unsigned char>(info.size() >> 8), static_cast<unsigned char>(info.size()),
               12, 255, mark};
    // Each half of the estimate is written high byte first, so 4096 becomes 0, 0, 16, 0. Together
    // with the eight bytes before and the four after, this makes the 20 that byte 2 announces.
    for (uint32_t v : {estHi, estLo})
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
    b.insert(b.end(), {0, 1, 0, 0});
    b.insert(b.end(), info.begin(), info.end());
    return b;
}

// The shorter form has a header of four bytes: 3 in front, the length in bytes 2 and 3, and no
// room for a size estimate. An empty text still gives a valid block of four bytes.
Bytes oldInfo(const std::string &info)
{
    Bytes b = {3, 0, static_cast<unsigned char>(info.size() >> 8), static_cast<unsigned char>(info.size())};
    b.insert(b.end(), info.begin(), info.end());
    return b;
}

// An answer of the type with the names /dir/ + file (as they travel), owner, description and information.
Bytes answer(uint32_t type, const Bytes &info, const std::string &hl = "/dir/", const std::string &ll = "file",
             const std::string &owner = "joe", const std::string &descr = "monthly")
{
    const bool archive = type == VB_ArchQryResp || type == VB_ArchQryRespEnhanced2;
    const bool enhanced = type == VB_ArchQryRespEnhanced2 || type == VB_BackQryRespEnhanced2;
    const bool active = type == VB_BackActiveQryResp;
    // Length of the fixed part for each form. The enhanced forms are 28 bytes longer than the
    // plain ones, yet their later fields move by only 12, because the key grows from two words to
    // five.
    size_t fixed = type == VB_ArchQryResp            ? 69
                   : type == VB_ArchQryRespEnhanced2 ? 97
                   : type == VB_BackQryResp          ? 66
                   : type == VB_BackQryRespEnhanced2 ? 94
                                                     : 36;
    Layout l(type, fixed);
    // Running offset into the variable part. Each call of field() records the present value with
    // the text's length and then advances it, so the texts must be added in the order of the
    // calls. With the default names, /dir/ gets offset 0 and length 5, and file gets offset 5 and
    // length 4.
    unsigned at = 0;
    auto field = [&](size_t pair, const std::string &text) {
        l.pair(pair, at, static_cast<unsigned>(text.size())).var(text);
        at += static_cast<unsigned>(text.size());
    };
    if (active) {
        field(4, hl);
        field(8, ll);
        l.u32(12, 77).u32(16, 3);
        field(20, owner);
        l.raw(24, kIns);
        // The information has only an offset here, no length; its own header tells how long it is.
        // It is appended last, so nothing but the end of the verb limits it.
        l.u16(32, at).var(info);
        return l.done();
    }
    l.u32(4, 42).u8(8, 1);
    field(9, hl);
    field(13, ll);
    l.u32(17, 77).u32(21, 3);
    field(25, owner);
    l.u32(29, 0).u32(33, 1234);
    if (enhanced) {
        // The five key words get the distinct values 10 to 14, so a word read from the wrong place
        // shows up. The plain forms carry just 7 and 9.
        for (int i = 0; i < 5; ++i) l.u32(37 + 4 * i, 10 + i);
        l.u8(57, 0x10);
    } else {
        l.u32(37, 7).u32(41, 9).u8(45, 0x10);
    }
    if (archive) {
        l.raw(enhanced ? 58 : 46, kIns).raw(enhanced ? 65 : 53, kExp);
        field(enhanced ? 72 : 60, descr);
        l.u16(enhanced ? 77 : 65, at).var(info);
    } else {
        // Backup records have a state byte in front of the dates, which moves both dates one byte
        // further than in archive records. They have no description, so the information offset
        // follows sooner.
        l.u8(enhanced ? 58 : 46, 2).raw(enhanced ? 59 : 47, kIns).raw(enhanced ? 66 : 54, kExp);
        l.u16(enhanced ? 74 : 62, at).var(info);
    }
    return l.done();
}

// The first n bytes of a verb, its header saying so.
Bytes cut(Bytes v, size_t n)
{
    v.resize(n);
    // The first two bytes of a verb hold its length, high byte first. Without this change the
    // record would be refused for a length that disagrees with the data, and the check of the
    // fixed part would not be reached.
    v[0] = static_cast<unsigned char>(n >> 8);
    v[1] = static_cast<unsigned char>(n);
    return v;
}

// Byte 4 is the vote, 1 for commit and 2 for abort in the cases below, and byte 5 the reason. Six
// bytes is therefore the shortest verb that holds both.
Bytes endTxn(uint8_t vote, uint8_t reason) { return Layout(VB_EndTxn, 6).u8(4, vote).u8(5, reason).done(); }

// The outputs of one archive or backup answer, with sentinels where a reader must not write.
struct Outputs {
    uint32_t fsID = 0xEEEEEEEE;
    char hl[VRK_HL_SIZE] = "untouched";
    char ll[VRK_LL_SIZE] = "untouched";
    char descr[VRK_DESCR_SIZE] = "untouched";
    char info[VRK_OBJINFO_SIZE] = {};
    // Points at the info array of this same object, and out() hands out addresses of its members
    // too. Use an Outputs where it was made: a copy would still point into the first one.
    apiObjInfo_t objInfo{0xEEEE, info, VRK_OBJINFO_SIZE, {0, 0}};
    ServerAttrib attr{};
    replyExtrasRec extras{};

    apiObjAnswer_t out() { return {&fsID, hl, ll, &objInfo, &attr, descr, &extras}; }
};

// The answer kind is passed apart from the verb's type, which lets a test offer a backup record to
// a reader that expects an archive one. Tests that don't look at the end of the list leave ended
// null.
int read(const Bytes &verb, apiAnswerKind_t kind, Outputs &o, bool *ended = nullptr)
{
    return apiReadObjAnswer(verb.data(), static_cast<uint32_t>(verb.size()), kind, apiRespCtx_t{21, false, nullptr},
                            o.out(), ended);
}

TEST(QueryAnswers, ArchiveRecordGivesNamesKeyDatesOwnerAndInformation)
{
    Outputs o;
    ASSERT_EQ(read(answer(VB_ArchQryResp, currentInfo("app-info", 0, 4096)), API_ANSWER_ARCHIVE, o), 0);
    // The slash between the names travels at the end of the high-level name and is handed over at
    // the front of the low-level one: /dir/ and file come out as /dir and /file.
    EXPECT_STREQ(o.hl, "/dir");
    EXPECT_STREQ(o.ll, "/file");
    EXPECT_STREQ(o.descr, "monthly");
    EXPECT_EQ(o.fsID, 42u);
    EXPECT_EQ(o.attr.objId.hi, 0u);
    EXPECT_EQ(o.attr.objId.lo, 1234u);
    EXPECT_EQ(o.attr.state, 1) << "archive copies are always in state 1";
    EXPECT_EQ(o.attr.objType, 1);
    // The two words of the plain form fill the last places of the five-word key and the first
    // three become 0, so plain and enhanced keys have the same width.
    const uint32_t key[5] = {0, 0, 0, 7, 9};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(o.attr.orderKey.word[i], key[i]) << i;
    EXPECT_EQ(memcmp(&o.attr.date1, kIns.data(), 7), 0);
    EXPECT_EQ(memcmp(&o.attr.date2, kExp.data(), 7), 0);
    EXPECT_EQ(o.extras.copyGroup, 77u);
    EXPECT_EQ(o.extras.mcNum, 3u);
    EXPECT_EQ(o.extras.mediaKind, 0x10);
    EXPECT_STREQ(o.extras.owner, "joe");
    EXPECT_EQ(std::string(o.info, o.objInfo.objInfoLen), "app-info");
    EXPECT_EQ(o.objInfo.sizeEst.lo, 4096u);
    EXPECT_EQ(o.extras.sizeEst.lo, 4096u);
}

TEST(QueryAnswers, EveryFormPlacesItsFields)
{
    const struct {
        uint32_t type;
        apiAnswerKind_t kind;
        uint8_t state;
        uint32_t key[5];
    } cases[] = {
        {VB_ArchQryRespEnhanced2, API_ANSWER_ARCHIVE, 1, {10, 11, 12, 13, 14}},
        {VB_BackQryResp, API_ANSWER_BACKUP, 2, {0, 0, 0, 7, 9}},
        {VB_BackQryRespEnhanced2, API_ANSWER_BACKUP, 2, {10, 11, 12, 13, 14}},
    };
    for (const auto &c : cases) {
        Outputs o;
        ASSERT_EQ(read(answer(c.type, oldInfo("x")), c.kind, o), 0) << c.type;
        EXPECT_STREQ(o.hl, "/dir") << c.type;
        EXPECT_STREQ(o.ll, "/file") << c.type;
        EXPECT_EQ(o.attr.state, c.state) << c.type;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(o.attr.orderKey.word[i], c.key[i]) << c.type << " word " << i;
        EXPECT_EQ(memcmp(&o.attr.date1, kIns.data(), 7), 0) << c.type;
        EXPECT_EQ(memcmp(&o.attr.date2, kExp.data(), 7), 0) << c.type;
        EXPECT_EQ(o.extras.mediaKind, 0x10) << c.type;
        EXPECT_EQ(std::string(o.info, o.objInfo.objInfoLen), "x") << c.type;
        EXPECT_EQ(o.objInfo.sizeEst.lo, 0u) << "the old form carries no estimate";
    }
}

TEST(QueryAnswers, ActiveRecordLeavesFileSpaceAndAttributesAlone)
{
    Outputs o;
    // A value set beforehand shows that the reader leaves the attributes alone. The active record
    // has no object id or file space to put there.
    o.attr.objId = {5, 5};
    ASSERT_EQ(read(answer(VB_BackActiveQryResp, oldInfo("")), API_ANSWER_BACKUP, o), 0);
    EXPECT_EQ(o.fsID, 0xEEEEEEEEu);
    EXPECT_EQ(o.attr.objId.lo, 5u);
    EXPECT_STREQ(o.hl, "/dir");
    EXPECT_STREQ(o.ll, "/file");
    EXPECT_EQ(o.extras.copyGroup, 77u);
    EXPECT_STREQ(o.extras.owner, "joe");
    EXPECT_EQ(memcmp(&o.extras.insDate, kIns.data(), 7), 0);
    // The length was 0xEEEE before the call, so 0 proves that it was written and not just skipped.
    EXPECT_EQ(o.objInfo.objInfoLen, 0) << "an old-form block of length 0";
}

TEST(QueryAnswers, ObjectInformationThatCannotBeTakenGives122WithTheRestFilled)
{
    const struct {
        const char *what;
        Bytes info;
    } cases[] = {
        {"current form whose byte 7 is not 2", currentInfo("abc", 0, 0, 1)},
        {"unknown first byte", {9, 0, 0, 0}},
        {"longer than the record's field", currentInfo(std::string(VRK_OBJINFO_SIZE + 1, 'i'))},
        {"length past the verb", {3, 0, 0, 50, 'a', 'b'}},
        {"header cut by the verb's end", {5, 5, 20}},
    };
    // The bad block is the last thing in the record, so the names, id and owner can be read
    // without it. In the fourth case the block claims 50 bytes where 2 follow; in the fifth, 3
    // bytes stand where a header of 20 is due.
    for (const auto &c : cases) {
        Outputs o;
        EXPECT_EQ(read(answer(VB_BackQryResp, c.info), API_ANSWER_BACKUP, o), VRK_RC_UNKNOWN_OBJINFO) << c.what;
        EXPECT_STREQ(o.ll, "/file") << c.what;
        EXPECT_EQ(o.attr.objId.lo, 1234u) << c.what;
        EXPECT_EQ(o.extras.copyGroup, 77u) << c.what;
        EXPECT_EQ(o.objInfo.objInfoLen, 0xEEEE) << c.what << ": the information is not written";
    }
}

TEST(QueryAnswers, EndOfTheListAndOtherVerbs)
{
    const struct {
        const char *what;
        Bytes verb;
        int rc;
        bool ended;
    } cases[] = {
        {"commit", endTxn(1, 0), VRK_RC_MORE_DATA_END, true},
        {"abort with reason 5", endTxn(2, 5), 5, true},
        {"abort with reason 2 (nothing matched)", endTxn(2, 2), 2, true},
        {"abort without a reason", endTxn(2, 0), VRK_RC_PROTOCOL, true},
        {"EndTxn too short", Layout(VB_EndTxn, 5).u8(4, 2).done(), VRK_RC_PROTOCOL, true},
        {"another verb", Layout(VB_Confirm, 4).done(), VRK_RC_PROTOCOL, false},
        {"a record of the other kind", answer(VB_BackQryResp, oldInfo("")), VRK_RC_PROTOCOL, false},
    };
    // An EndTxn ends the list even when it is malformed, while an unexpected verb of another type
    // does not set the flag. An abort hands its reason back as the return code, so reason 0 has to
    // become a protocol error or it would look like success.
    for (const auto &c : cases) {
        Outputs o;
        bool ended = false;
        EXPECT_EQ(read(c.verb, API_ANSWER_ARCHIVE, o, &ended), c.rc) << c.what;
        EXPECT_EQ(ended, c.ended) << c.what;
        EXPECT_STREQ(o.ll, "untouched") << c.what;
    }
}

TEST(QueryAnswers, FieldsOutsideTheVerbOrTheirBuffersLeaveEverythingUntouched)
{
    Bytes pastEnd = answer(VB_ArchQryResp, oldInfo(""));
    // Low byte of the length in the pair at 13. The name then runs from offset 5 to 205 in a
    // variable part of 23 bytes.
    pastEnd[16] = 200; // the low-level name's length
    Bytes infoOffsetPast = answer(VB_ArchQryResp, oldInfo(""));
    // High byte of the information offset, which turns 19 into 0x7F13, or 32531.
    infoOffsetPast[65] = 0x7F;
    const struct {
        const char *what;
        Bytes verb;
    } cases[] = {
        {"low-level name past the verb", pastEnd},
        {"information offset past the verb", infoOffsetPast},
        {"fixed part cut", cut(answer(VB_ArchQryResp, {}), 40)},
        {"high-level name longer than its buffer", answer(VB_ArchQryResp, oldInfo(""), "/" + std::string(1025, 'h'))},
        {"low-level name longer than its buffer", answer(VB_ArchQryResp, oldInfo(""), "/d/", std::string(256, 'l'))},
        {"owner of 65 characters", answer(VB_ArchQryResp, oldInfo(""), "/d/", "f", std::string(65, 'o'))},
        {"description of 256 characters", answer(VB_ArchQryResp, oldInfo(""), "/d/", "f", "o", std::string(256, 'd'))},
        {"empty low-level name cannot take the boundary back", answer(VB_ArchQryResp, oldInfo(""), "", "")},
    };
    // Unlike bad object information, these faults refuse the whole record. The checks on all
    // fields must come before the first write, or a caller would be left with half a record.
    for (const auto &c : cases) {
        Outputs o;
        EXPECT_EQ(read(c.verb, API_ANSWER_ARCHIVE, o), VRK_RC_PROTOCOL) << c.what;
        EXPECT_STREQ(o.hl, "untouched") << c.what;
        EXPECT_STREQ(o.ll, "untouched") << c.what;
        EXPECT_STREQ(o.descr, "untouched") << c.what;
        EXPECT_EQ(o.fsID, 0xEEEEEEEEu) << c.what;
        EXPECT_EQ(o.extras.copyGroup, 0u) << c.what;
    }
}

// A file-space answer: name, id, type, information, dates, occupancy and capacity.
Bytes fsAnswer(const std::string &name, const std::string &type, const Bytes &info)
{
    Layout l(VB_FSQryResp, 53);
    // Offsets add up as in answer(): with /app and API:DB the type starts at 4 and the information
    // at 10. Here the information has a length of its own in the pair at 16.
    l.pair(4, 0, static_cast<unsigned>(name.size())).var(name);
    l.u32(8, 17);
    l.pair(12, static_cast<unsigned>(name.size()), static_cast<unsigned>(type.size())).var(type);
    l.pair(16, static_cast<unsigned>(name.size() + type.size()), static_cast<unsigned>(info.size())).var(info);
    l.raw(23, kIns).raw(30, kExp);
    l.u32(37, 1).u32(41, 2).u32(45, 3).u32(49, 4);
    return l.done();
}

TEST(QueryAnswers, FileSpaceRecordWithBoundedInformation)
{
    char name[VRK_FS_SIZE] = "untouched", type[VRK_FSTYPE_SIZE] = "untouched";
    unsigned char info[12];
    // Works in both directions: the size of the buffer going in, the length of the information
    // coming out, here 12 and then 3. It has to be set again before each further read.
    uint16_t infoLen = sizeof info;
    uint32_t id = 0;
    vrUint64_t occupancy{}, capacity{};
    vrkDate start{}, complete{};
    apiFSAnswer_t out{name, &id, type, info, &infoLen, &occupancy, &capacity, &start, &complete};
    Bytes v = fsAnswer("/app", "API:DB", {1, 2, 3});
    ASSERT_EQ(apiReadFSAnswer(v.data(), static_cast<uint32_t>(v.size()), 21, out), 0);
    EXPECT_STREQ(name, "/app");
    EXPECT_STREQ(type, "API:DB");
    EXPECT_EQ(id, 17u);
    EXPECT_EQ(infoLen, 3);
    EXPECT_EQ(Bytes(info, info + 3), (Bytes{1, 2, 3}));
    EXPECT_EQ(occupancy.hi, 1u);
    EXPECT_EQ(occupancy.lo, 2u);
    EXPECT_EQ(capacity.hi, 3u);
    EXPECT_EQ(capacity.lo, 4u);
    EXPECT_EQ(start.year, 2025);
    EXPECT_EQ(start.min, 30);
    EXPECT_EQ(complete.year, 2026);
    EXPECT_EQ(complete.hour, 3);

    // Information longer than the buffer, and a type longer than its field, are refused before any output.
    strcpy(name, "untouched");
    infoLen = sizeof info;
    // Thirteen bytes are one more than the buffer takes. In the next case the type fills its field
    // completely, leaving no place for the terminating null.
    v = fsAnswer("/app", "API:DB", Bytes(13, 7));
    EXPECT_EQ(apiReadFSAnswer(v.data(), static_cast<uint32_t>(v.size()), 21, out), VRK_RC_PROTOCOL);
    v = fsAnswer("/app", std::string(VRK_FSTYPE_SIZE, 't'), {});
    EXPECT_EQ(apiReadFSAnswer(v.data(), static_cast<uint32_t>(v.size()), 21, out), VRK_RC_PROTOCOL);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(infoLen, sizeof info);
    // Every output may be left out.
    v = fsAnswer("/app", "T", Bytes(40, 1));
    EXPECT_EQ(apiReadFSAnswer(v.data(), static_cast<uint32_t>(v.size()), 21, apiFSAnswer_t{}), 0);
}

} // namespace
