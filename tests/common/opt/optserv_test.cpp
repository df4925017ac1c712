// Server-defined options: which server values replace local ones, the items of an option-set answer
// (malformed ones included) and the withdrawal of the server's include/exclude entries.
#include "common/cu/codepage.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/opt/optserv.h"
#include "common/opt/optvalid.h"
#include "common/opt/optitems.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace optitems;

// Gives server-defined values to an options object, singly or packed as the items of an answer,
// and checks the return codes, the resulting values and the recorded sources. Local state is set
// up first through statements with a source bit: 1, 8 and 16 are local sources, 2 is a server
// default and 4 a forced server value. Those bits decide whether a server value may replace a
// local one, and later which list entries are withdrawn. The guard selects system mode, in which
// include/exclude statements are accepted.
struct ObjectGuard {
    optionObject *object;
    ObjectGuard() : object(new_optionObject(CLIENT_BACKUP, nullptr)) { optSetValidMode(object, VALID_SYSTEM); }
    ~ObjectGuard() { delete_optionObject(object); }
};


// The id must have a source entry, so it has to lie below OPT_END. A failed lookup is reported,
// but the test goes on with the flags.
uint8_t sourceOf(optionObject *o, uint16_t id)
{
    uint8_t flags = 0;
    EXPECT_EQ(optGetSourceEntry(o, id, &flags), 1);
    return flags;
}

// Writes an entry as mode, pattern and source, for example "I /a/keep/2" for an include from a
// server default. The class name is not part of it and needs its own check.
std::vector<std::string> statements(const OptInclExcl *e)
{
    std::vector<std::string> out;
    for (; e; e = e->nextP)
        out.push_back(std::string(e->mode == IE_INCLUDE ? "I " : "E ") + e->rawForm + "/" + std::to_string(e->source));
    return out;
}

std::vector<std::string> names(const DomainEntry *e)
{
    std::vector<std::string> out;
    for (; e; e = e->next) out.push_back(e->name);
    return out;
}

// A forced value replaces a local one, while a default is refused with 418 once a local source (1,
// 8 or 16) has set the option. A default may follow an earlier server default.
TEST(ServerOptions, PrecedenceOverLocalValues)
{
    const std::string tooLong(1011, '9'); // "TXNBYTELIMIT " and this make 1024 characters
    // The statement counts in kilobytes and the field in bytes, so 400 is expected as 409600. Rows
    // that never set the limit expect the built-in 2097152. A refused value must leave both the
    // limit and the source flags as they were.
    struct Case {
        const char *what;
        const char *local; // statement set before, with localSource
        uint8_t localSource;
        uint16_t id;
        const char *value;
        uint32_t forced;
        int rc;
        int32_t txnLimit; // maxTxnByteLimit afterwards, in bytes
        uint8_t flags;    // source flags of the id afterwards
    } cases[] = {
        {"default after the option file", "TXNBYTELIMIT 400", 1, OPT_TXNBYTELIMIT, "900", 0, 418, 400 * 1024, 1},
        {"forced after the option file", "TXNBYTELIMIT 400", 1, OPT_TXNBYTELIMIT, "900", 1, 0, 900 * 1024, 1 | 4},
        {"forced flag of any non-zero value", "TXNBYTELIMIT 400", 1, OPT_TXNBYTELIMIT, "900", 0x80, 0, 900 * 1024,
         1 | 4},
        {"default after the interface's string", "TXNBYTELIMIT 400", 8, OPT_TXNBYTELIMIT, "900", 0, 418, 400 * 1024, 8},
        {"default after a further local source", "TXNBYTELIMIT 400", 16, OPT_TXNBYTELIMIT, "900", 0, 418, 400 * 1024,
         16},
        {"default with no local value", nullptr, 0, OPT_TXNBYTELIMIT, "900", 0, 0, 900 * 1024, 2},
        {"default after a server default", "TXNBYTELIMIT 400", 2, OPT_TXNBYTELIMIT, "900", 0, 0, 900 * 1024, 2},
        {"forced value that fails validation", "TXNBYTELIMIT 400", 1, OPT_TXNBYTELIMIT, "12", 1, 400, 400 * 1024, 1},
        {"not administered", nullptr, 0, OPT_TCPPORT, "1600", 1, 417, 2097152, 0},
        {"no such option", nullptr, 0, 999, "1", 1, 400, 2097152, 0},
        {"id without a keyword row", nullptr, 0, 2, "1", 1, 400, 2097152, 0},
        {"statement over 1023 characters", nullptr, 0, OPT_TXNBYTELIMIT, tooLong.c_str(), 1, 400, 2097152, 0},
    };
    for (const Case &c : cases) {
        // A new object for each row keeps source flags from carrying over into the next case.
        ObjectGuard g;
        optionObject *o = g.object;
        if (c.local) { ASSERT_EQ(optValidateOptionStr(o, c.local, 1, c.localSource), 0) << c.what; }
        // The function takes a writable text, so the literal is copied first.
        std::string value = c.value;
        EXPECT_EQ(o->optApplyServerOption(o, c.id, value.data(), c.forced), c.rc) << c.what;
        EXPECT_EQ(o->optP->maxTxnByteLimit, c.txnLimit) << c.what;
        // 999 lies beyond the table and has no source entry to look up. Id 2 has one even though
        // no keyword belongs to it, so its flags are checked too.
        if (c.id < OPT_END) {
            EXPECT_EQ(sourceOf(o, c.id), c.flags) << c.what;
            uint32_t forced = 7;
            EXPECT_EQ(optIsOptServerForced(o, c.id, &forced), 0) << c.what;
            EXPECT_EQ(forced, (c.flags & 4) ? 1u : 0u) << c.what;
        }
    }
    ObjectGuard g;
    uint32_t forced = 7;
    EXPECT_EQ(optIsOptServerForced(g.object, 999, &forced), 400);
    // The output is set to 0 even when the id is refused, replacing the 7 put there before.
    EXPECT_EQ(forced, 0u);
    // The value is null as well; the missing object is what the return code 109 reports.
    EXPECT_EQ(optApplyServerOption(nullptr, OPT_TXNBYTELIMIT, nullptr, 1), 109);
}

// List options are exempt from the precedence rule: a server default is accepted with 0 although a
// local statement exists, because it adds to the list instead of replacing a value.
TEST(ServerOptions, AlwaysApplicableOptionsAddToLocalLists)
{
    ObjectGuard g;
    optionObject *o = g.object;
    ASSERT_EQ(optValidateOptionStr(o, "DOMAIN /home", 1, 1), 0);
    ASSERT_EQ(optValidateOptionStr(o, "EXCLUDE /a/*", 1, 1), 0);
    char domain[] = "/srv /data";
    EXPECT_EQ(optApplyServerOption(o, OPT_DOMAIN, domain, 0), 0);
    // Server names go after the local ones in the domain list.
    EXPECT_EQ(names(o->optP->domainList), (std::vector<std::string>{"/home", "/srv", "/data"}));
    char include[] = "/a/keep MC1";
    EXPECT_EQ(optApplyServerOption(o, OPT_INCLUDE, include, 0), 0);
    // Include/exclude entries go to the head, so the server's later statement stands before the
    // local one and is searched first.
    EXPECT_EQ(statements(o->optP->fileInExList), (std::vector<std::string>{"I /a/keep/2", "E /a/*/1"}));
    EXPECT_STREQ(o->optP->fileInExList->mcName, "MC1");
    EXPECT_EQ(sourceOf(o, OPT_DOMAIN), 1 | 2);
}

TEST(ServerOptions, InclExclStatements)
{
    struct Case {
        uint16_t id;
        const char *value;
        uint16_t result;
        const char *rest;
    } cases[] = {
        {OPT_INCLEXCL, "EXCLUDE /tmp/*", OPT_EXCLUDE, "/tmp/*"},
        {OPT_INCLEXCL, "  include   /a/* mc1", OPT_INCLUDE, "/a/* mc1"},
        {OPT_INCLEXCL, "Exclude.Dir /x", OPT_EXCLUDE_DIR, "/x"},
        {OPT_INCLEXCL, "EXCLUDE.FS /mnt", OPT_EXCLUDE_FS, "/mnt"},
        {OPT_INCLEXCL, "EXCLUDE.FILE.SPACEMGMT /s", OPT_EXCLUDE_FILE_SPACEMGMT, "/s"},
        {OPT_INCLEXCL, "TCPPORT 1500", 0, "TCPPORT 1500"},
        {OPT_INCLEXCL, "", 0, ""},
        {OPT_INCLEXCL, "NOSUCHWORD /x", 0, "NOSUCHWORD /x"},
        {OPT_TCPPORT, "EXCLUDE /x", OPT_TCPPORT, "EXCLUDE /x"},
    };
    for (const Case &c : cases) {
        std::string value = c.value;
        EXPECT_EQ(ConvertInclExcl(c.id, value.data()), c.result) << c.value;
        // The text is shortened in place, which does not change the string's size. Comparing
        // through c_str() stops at the new terminating zero.
        EXPECT_STREQ(value.c_str(), c.rest) << c.value;
    }
}

TEST(ServerOptions, ItemsOfAnAnswer)
{
    ObjectGuard g;
    optionObject *o = g.object;
    ASSERT_EQ(optValidateOptionStr(o, "TXNBYTELIMIT 400", 1, 1), 0);
    // Refused items stand between accepted ones: a TCPPORT statement under OPT_INCLEXCL, a default
    // for a locally set limit, and an option the server may not set. They are passed over, and the
    // whole call still returns 0.
    Bytes data = optItem(OPT_INCLEXCL, 0, "EXCLUDE /tmp/*") + optItem(OPT_INCLEXCL, 1, "TCPPORT 1500") +
                 optItem(OPT_TXNBYTELIMIT, 0, "500") + optItem(OPT_TCPPORT, 1, "1600") +
                 optItem(OPT_COMPRESSION, 1, "YES") + optItem(OPT_INCLEXCL, 1, "INCLUDE /tmp/keep");
    EXPECT_EQ(optApplyServerItems(o, CP_ASCII, data.data(), static_cast<uint32_t>(data.size())), 0);
    // The later item comes first, and each entry carries the source its own force flag selects: 4
    // for forced, 2 for default.
    EXPECT_EQ(statements(o->optP->fileInExList), (std::vector<std::string>{"I /tmp/keep/4", "E /tmp/*/2"}));
    EXPECT_EQ(o->optP->maxTxnByteLimit, 400 * 1024); // the default was refused
    EXPECT_EQ(o->optP->tcpPortNum, 1500);            // not the server's to set
    EXPECT_EQ(o->optP->compression, 1u);
    EXPECT_EQ(sourceOf(o, OPT_COMPRESSION), 4);
}

TEST(ServerOptions, TextsComeInTheServersCodePage)
{
    ObjectGuard g;
    optionObject *o = g.object;
    std::string statement = "EXCLUDE /ebcdic/*";
    // Only the value is converted, in place and with its length unchanged. The item's length, id
    // and flag stay binary and are added afterwards.
    Cvt2ServerCS(CP_EBCDIC, reinterpret_cast<unsigned char *>(statement.data()),
                 static_cast<uint32_t>(statement.size()));
    Bytes data = optItem(OPT_INCLEXCL, 1, statement);
    EXPECT_EQ(optApplyServerItems(o, CP_EBCDIC, data.data(), static_cast<uint32_t>(data.size())), 0);
    // The pattern is readable again, so the text was converted from the server's code page before
    // the statement was parsed.
    EXPECT_EQ(statements(o->optP->fileInExList), (std::vector<std::string>{"E /ebcdic/*/4"}));
}

// A length that cannot be right ends the walk with 136, because the start of the next item is then
// unknown. An item with a sound length but an oversized or empty value does not stop it.
TEST(ServerOptions, MalformedItemsStopTheWalk)
{
    Bytes first = optItem(OPT_COMPRESSION, 1, "YES");
    Bytes longValue = optItem(OPT_INCLEXCL, 1, "EXCLUDE /" + std::string(1100, 'x'));
    // An item's length includes its 5-byte header, so 4 is too small, and 40 runs past the 6 bytes
    // that are there. In the row with a 5, only two bytes remain.
    struct Case {
        const char *what;
        Bytes tail;
        int rc;
        uint32_t compressal; // the item after the tail sets COMPRESSALWAYS NO when it is reached
    } cases[] = {
        {"zero length", Bytes{0, 0, 0, 1, 1, 'x'}, 136, 1},
        {"length below the header", Bytes{0, 4, 0, 1, 1, 'x'}, 136, 1},
        {"length past the data", Bytes{0, 40, 0, 1, 1, 'x'}, 136, 1},
        {"fewer bytes than a header", Bytes{0, 5}, 136, 1},
        {"value over 1023 bytes is passed over", longValue, 0, 0},
        {"empty value", optItem(OPT_TXNBYTELIMIT, 1, ""), 0, 0},
    };
    for (const Case &c : cases) {
        ObjectGuard g;
        optionObject *o = g.object;
        Bytes data = first + c.tail;
        // Added only where the walk is expected to go on: compressal then drops from its default 1
        // to 0, which shows that the item after the tail was reached.
        if (c.rc == 0) data = data + optItem(OPT_COMPRESSALWAYS, 1, "NO");
        EXPECT_EQ(optApplyServerItems(o, CP_ASCII, data.data(), static_cast<uint32_t>(data.size())), c.rc) << c.what;
        EXPECT_EQ(o->optP->compression, 1u) << c.what; // the items before stay applied
        EXPECT_EQ(o->optP->compressal, c.compressal) << c.what;
        EXPECT_EQ(o->optP->fileInExList, nullptr) << c.what;
    }
}

// Local and server entries are interleaved, so the withdrawal has to unlink neighbouring entries
// from the middle of a list and keep the order of the rest.
TEST(ServerOptions, WithdrawingTheServersEntries)
{
    ObjectGuard g;
    optionObject *o = g.object;
    ASSERT_EQ(optValidateOptionStr(o, "EXCLUDE /l1", 1, 1), 0);
    ASSERT_EQ(optValidateOptionStr(o, "EXCLUDE.DIR /ld", 1, 1), 0);
    ASSERT_EQ(optValidateOptionStr(o, "EXCLUDE.FS /lfs", 1, 1), 0);
    Bytes data = optItem(OPT_INCLEXCL, 0, "EXCLUDE /s1") + optItem(OPT_INCLEXCL, 1, "INCLUDE /s2 MC") +
                 optItem(OPT_INCLEXCL, 1, "EXCLUDE.DIR /sd") + optItem(OPT_INCLEXCL, 0, "EXCLUDE.FS /sfs");
    ASSERT_EQ(optApplyServerItems(o, CP_ASCII, data.data(), static_cast<uint32_t>(data.size())), 0);
    ASSERT_EQ(optValidateOptionStr(o, "INCLUDE /l2", 1, 16), 0);
    ASSERT_EQ(optValidateOptionStr(o, "EXCLUDE.DIR /ld2", 1, 8), 0);
    EXPECT_EQ(statements(o->optP->fileInExList),
              (std::vector<std::string>{"I /l2/16", "I /s2/4", "E /s1/2", "E /l1/1"}));
    // Serves both the directory and the file-space list, which share one entry type.
    auto count = [](const OptDirExcl *e) {
        int n = 0;
        for (; e; e = e->nextP) ++n;
        return n;
    };
    EXPECT_EQ(count(o->optP->dirExList), 3);
    EXPECT_EQ(count(o->optP->fsExList), 2);

    // The argument is a mask of source bits. Entries whose source is in it, here 2 and 4, leave
    // the three lists, while those with 1, 8 and 16 stay.
    o->optTypeFreeOptions(o, OPT_SRC_SERVER_DEFAULT | OPT_SRC_SERVER_FORCED);
    EXPECT_EQ(statements(o->optP->fileInExList), (std::vector<std::string>{"I /l2/16", "E /l1/1"}));
    std::vector<int> dirSources;
    for (const OptDirExcl *e = o->optP->dirExList; e; e = e->nextP) dirSources.push_back(e->source);
    EXPECT_EQ(dirSources, (std::vector<int>{8, 1}));
    // An ASSERT, because the next line reads the head of the list.
    ASSERT_EQ(count(o->optP->fsExList), 1);
    EXPECT_EQ(o->optP->fsExList->source, 1);
    // 0 means excluded and 3 means not excluded: the server's /sfs no longer applies, while the
    // local /lfs still does.
    EXPECT_EQ(optCheckFsExclude(o, "/sfs"), 3);
    EXPECT_EQ(optCheckFsExclude(o, "/lfs"), 0);

    // A mask of every source empties the lists.
    optTypeFreeOptions(o, 0xFF);
    EXPECT_EQ(o->optP->fileInExList, nullptr);
    EXPECT_EQ(o->optP->dirExList, nullptr);
    EXPECT_EQ(o->optP->fsExList, nullptr);
    optTypeFreeOptions(nullptr, 6);
}

} // namespace
