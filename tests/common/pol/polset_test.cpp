// Policy-set object: answers built item by item are installed through a fake exchange, then looked up by name
// and id; malformed answers, the automatic directory classes and the binding of the options' class names.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "common/mem/vrkmem.h"
#include "common/nls/nlstest.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/opt/optvalid.h"
#include "common/cu/codepage.h"
#include "common/pol/polset.h"
#include "common/pol/polrig.h"

namespace {

using psitems::Bytes;
using namespace psitems;

// Joins the rig to the test class, so test bodies reach options, pol, server and install() as
// their own members. Each test gets a new rig and thus starts with no policy set installed.
struct PolicyFixture : ::testing::Test, PolicyRig {
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the bodies need not repeat
        // these checks.
        ASSERT_NE(options, nullptr);
        ASSERT_NE(pol, nullptr);
    }
};

// A policy set of three classes: STANDARD (the default), LONG and ARCHONLY, received in that order.
Bytes threeClasses()
{
    // The header goes first because the default class is recognized by name while classes are
    // being read; a default name that arrives after its class is refused with 183. ARCHONLY
    // deliberately lacks a backup group, and id 99, the grace id, belongs to none of the classes.
    return cat({header("DOM1", "PS1", "STANDARD", 11, 99), u16(PS_ITEM_VALUE_2070, 30), u16(PS_ITEM_VALUE_2080, 60),
                mc("STANDARD", 11, cat({bcg("STANDARD", 101, 30, CG_MODE_MODIFIED), acg("STANDARD", 201, 365)})),
                mc("LONG", 12,
                   cat({str(MC_ITEM_DESCRIPTION, "Long retention"), bcg("LONG", 102, 90, 1), acg("LONG", 202, 3650)})),
                mc("ARCHONLY", 13, acg("ARCHONLY", 203, 7))});
}

// Follows a complete answer from its bytes to the header, the class records and the three lookups:
// by name, by id and as a list.
TEST_F(PolicyFixture, AnswerIsParsedAndLookedUp)
{
    Bytes answer = threeClasses();
    // The first two bytes hold the year with the high byte first: 0x07CF is 7 * 256 + 207 = 1999.
    nfDate when{{0x07, 0xCF}, 12, 31, 23, 59, 58};
    Bytes date = item(PS_ITEM_ACTIVATED,
                      Bytes(reinterpret_cast<unsigned char *>(&when), reinterpret_cast<unsigned char *>(&when) + 7));
    // Placed before the header items, which shows that the date does not have to follow the domain
    // and set names.
    answer.insert(answer.begin(), date.begin(), date.end());
    // An item with an unrecognized number is stepped over by its length, and the install still
    // succeeds.
    Bytes unknown = item(2999, {1, 2, 3});
    answer.insert(answer.end(), unknown.begin(), unknown.end());
    ASSERT_EQ(install(answer), 0);
    // No node was passed to install(), so the exchange was asked for the node name in the options.
    EXPECT_EQ(server.node, "NODE1");

    PolicySetHdr_t *hdr = psqGetPolHdr(pol, 0);
    ASSERT_NE(hdr, nullptr);
    EXPECT_STREQ(hdr->domainName, "DOM1");
    EXPECT_STREQ(hdr->policySetName, "PS1");
    EXPECT_STREQ(hdr->defaultMCName, "STANDARD");
    EXPECT_EQ(hdr->defaultMCId, 11u);
    EXPECT_EQ(hdr->graceMCId, 99u);
    EXPECT_EQ(hdr->value2070, 30);
    EXPECT_EQ(hdr->value2080, 60);
    EXPECT_EQ(memcmp(&hdr->activated, &when, 7), 0);
    EXPECT_EQ(hdr->mcCount, 3);
    // STANDARD and ARCHONLY both have eight characters.
    EXPECT_EQ(hdr->longestMCName, 8);
    EXPECT_EQ(hdr->anyBackupCG, 1u);
    EXPECT_EQ(hdr->anyArchiveCG, 1u);
    ASSERT_NE(hdr->mcList, nullptr);
    EXPECT_STREQ(hdr->mcList->name, "ARCHONLY"); // most recently received first

    pmMgmtClass *lng = psqGetMC(pol, "LONG", 0);
    ASSERT_NE(lng, nullptr);
    EXPECT_EQ(lng->id, 12u);
    EXPECT_STREQ(lng->description, "Long retention");
    ASSERT_NE(lng->backupCG, nullptr);
    EXPECT_EQ(lng->backupCG->id, 102u);
    EXPECT_EQ(lng->backupCG->value4070, 90);
    EXPECT_STREQ(lng->backupCG->destination, "POOL_LONG");
    ASSERT_NE(lng->archiveCG, nullptr);
    EXPECT_EQ(lng->archiveCG->value4080, 3650);
    EXPECT_EQ(psqGetMC(pol, "ARCHONLY", 0)->backupCG, nullptr);
    EXPECT_EQ(psqGetMC(pol, "long", 0), nullptr); // names are byte-equal
    EXPECT_EQ(psqGetMC(pol, "NOSUCH", 0), nullptr);

    // The default class under every way of asking for it.
    for (const char *name : {"DEFAULT", "", static_cast<const char *>(nullptr)}) {
        // The default class is reached through a record of its own, named DEFAULT, and not through
        // the STANDARD record. The word, an empty name and a null name all lead to it.
        pmMgmtClass *d = psqGetMC(pol, name, 0);
        ASSERT_NE(d, nullptr) << (name ? name : "(null)");
        EXPECT_STREQ(d->name, "DEFAULT");
        EXPECT_EQ(d->id, 11u);
        // Compares pointers: the default record shares its copy group with STANDARD, so the group
        // must not be released through both.
        EXPECT_EQ(d->backupCG, psqGetMC(pol, "STANDARD", 0)->backupCG);
    }

    // Id 11 finds the default record and therefore gives DEFAULT, not STANDARD. The grace id and
    // ids that match no class get placeholder names.
    struct ById {
        uint32_t id;
        const char *name;
    } byId[] = {{11, "DEFAULT"},        {12, "LONG"},     {13, "ARCHONLY"},
                {99, "<Grace Period>"}, {5, "<Unknown>"}, {0, "<Unknown>"}};
    for (const ById &c : byId) {
        // Unlike the lookup by name, which returns null for NOSUCH, the lookup by id returns a
        // record even for an unmatched id as long as a set is installed.
        pmMgmtClass *m = psqGetMC_N(pol, c.id, 0);
        ASSERT_NE(m, nullptr) << c.id;
        EXPECT_STREQ(m->name, c.name) << c.id;
        EXPECT_STREQ(psqGetMCName(pol, c.id, 0), c.name) << c.id;
    }
    EXPECT_EQ(psqGetMC_N(pol, 99, 0)->id, 99u);

    char **names = psqGetMCList(pol, 0);
    ASSERT_NE(names, nullptr);
    std::vector<std::string> listed;
    // The array ends with a null pointer. The texts are copied before the array is freed, so the
    // comparison below reads nothing that was released. The order is newest first, and DEFAULT is
    // not listed as a class of its own.
    for (char **n = names; *n; ++n) listed.push_back(*n);
    VRK_FREE(names);
    EXPECT_EQ(listed, (std::vector<std::string>{"ARCHONLY", "LONG", "STANDARD"}));
}

// Items inside a class are optional, so the parser and the trace dump both have to cope with
// absent names and texts.
TEST_F(PolicyFixture, ClassDetailsAndDumpOfSparseRecords)
{
    // A class with no name item, copy groups with only some items, and the texts the dump must cope without.
    Bytes answer = cat({str(PS_ITEM_DEFAULT_NAME, "D"), u32(PS_ITEM_DEFAULT_ID, 1),
                        item(PS_ITEM_CLASS, cat({u32(MC_ITEM_ID, 7), item(MC_ITEM_BACKUP_CG, {})})),
                        mc("D", 1,
                           cat({u8(MC_ITEM_TECHNIQUE, 2), u16(MC_ITEM_VALUE_3050, 5), u8(MC_ITEM_FLAG_3060, 1),
                                str(MC_ITEM_TEXT_3070, "t"),
                                item(MC_ITEM_ARCHIVE_CG, cat({u8(CG_ITEM_SERIALIZATION, 3), u8(CG_ITEM_MODE, 2)}))}))});
    unsigned char saved = Trace[TR_POLICY];
    // Turns policy tracing on so that the install also dumps the set, with its null names and
    // missing groups. The dump goes to the null device because the test only needs it to run
    // through.
    Trace[TR_POLICY] = 1;
    FILE *sink = fopen("/dev/null", "w");
    FILE *before = trGet();
    trSet(sink);
    // The result is kept and checked after the trace state is restored. An ASSERT at this point
    // would return with tracing still on and its stream still redirected, which would affect later
    // tests.
    int rc = install(answer);
    // The old stream goes back before the sink is closed, so tracing never holds a closed file.
    trSet(before);
    fclose(sink);
    Trace[TR_POLICY] = saved;
    ASSERT_EQ(rc, 0);
    pmMgmtClass *d = psqGetMC(pol, "D", 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->technique, 2);
    EXPECT_EQ(d->value3050, 5);
    EXPECT_EQ(d->flag3060, 1u);
    EXPECT_STREQ(d->text3070, "t");
    ASSERT_NE(d->archiveCG, nullptr);
    EXPECT_EQ(d->archiveCG->serialization, 3);
    EXPECT_EQ(d->archiveCG->mode, 2);
    // The nameless class is stored with a null name and can be found by id; code that prints names
    // must allow for that.
    EXPECT_EQ(psqGetMC_N(pol, 7, 0)->name, nullptr);
    EXPECT_EQ(psqGetPolHdr(pol, 0)->longestMCName, 1);

    char **names = psqGetMCList(pol, 0);
    ASSERT_NE(names, nullptr);
    // The list leaves the nameless class out, so it has one entry although two classes were
    // received.
    EXPECT_STREQ(names[0], "D");
    EXPECT_EQ(names[1], nullptr);
    VRK_FREE(names);
}

// New classes go to the front of the list, so a search by name meets the latest one first.
TEST_F(PolicyFixture, SameNameTwiceFindsTheOneReceivedLast)
{
    ASSERT_EQ(install(cat({header("D", "P", "A", 1, 2), mc("A", 1, bcg("A", 10, 1, 1)), mc("B", 3, {}), mc("B", 4, {}),
                           mc("A", 5, bcg("A", 50, 1, 1))})),
              0);
    EXPECT_EQ(psqGetMC(pol, "B", 0)->id, 4u);
    EXPECT_EQ(psqGetMC(pol, "A", 0)->id, 5u);
    // The default copy follows the last class of the default name.
    EXPECT_EQ(psqGetMC(pol, "DEFAULT", 0)->backupCG->id, 50u);
    // The default record mixes two sources: its copy groups come from the last class named A, with
    // group id 50, but its id is the 1 from the header and not that class's 5.
    EXPECT_EQ(psqGetMC(pol, "DEFAULT", 0)->id, 1u);
}

// Whatever is wrong with an answer, nothing of it may remain and the previous set must be gone
// too. Codes group the causes: 183 for no usable default class, 136 for malformed items, 181 and
// 182 for a second backup or archive copy group.
TEST_F(PolicyFixture, RefusedAnswersLeaveNoPolicySet)
{
    Bytes good = threeClasses();
    // The broken items are appended to a good answer, so the error shows up after three classes
    // have been stored and a half-built set has to be discarded.
    Bytes zeroLength = good;
    // An item starts with a two-byte length, high byte first, that counts its own four header
    // bytes. A length of 0 would never move the reader forward, and the 3 in the next variant is
    // shorter than the header.
    zeroLength.insert(zeroLength.end(), {0, 0, 0x0B, 0xB8});
    Bytes shortHeader = good;
    shortHeader.insert(shortHeader.end(), {0, 3, 0x0B, 0xB8});
    Bytes pastEnd = good;
    // Claims nine bytes where five remain.
    pastEnd.insert(pastEnd.end(), {0, 9, 0x07, 0xDA, 'X'});
    Bytes trailingByte = good;
    // One byte is left over, too little for another item header.
    trailingByte.push_back(0);
    // A class whose copy-group item runs past the class item, though not past the answer.
    Bytes group = bcg("X", 1, 1, 1);
    Bytes inner = cat({str(MC_ITEM_NAME, "STANDARD"), group});
    Bytes cls = item(PS_ITEM_CLASS, inner);
    // Lowers the low byte of the class length by two while leaving the bytes in place. The group
    // still lies inside the answer, so the fault is found only if nested items are measured
    // against the end of their class.
    cls[1] = static_cast<unsigned char>(cls[1] - 2); // the class now ends two bytes inside its group
    Bytes groupPastClass = cat({header("D", "P", "STANDARD", 1, 2), cls, Bytes{0, 0}});

    struct Case {
        const char *what;
        Bytes answer;
        int rc;
    } cases[] = {
        {"no class of the default name", cat({header("D", "P", "NOSUCH", 1, 2), mc("STANDARD", 1, {})}), 183},
        {"default name after its class", cat({mc("STANDARD", 1, {}), header("D", "P", "STANDARD", 1, 2)}), 183},
        {"empty answer", {}, 183},
        {"zero item length", zeroLength, 136},
        {"length below the header", shortHeader, 136},
        {"length past the data", pastEnd, 136},
        {"trailing byte", trailingByte, 136},
        {"copy group past its class", groupPastClass, 136},
        {"u32 item too short", cat({header("D", "P", "A", 1, 2), item(PS_ITEM_GRACE_ID, {0, 0, 1}), mc("A", 1, {})}),
         136},
        {"u16 item too short", cat({header("D", "P", "A", 1, 2), mc("A", 1, item(MC_ITEM_VALUE_3050, {1}))}), 136},
        {"date too short",
         cat({header("D", "P", "A", 1, 2), item(PS_ITEM_ACTIVATED, {7, 0xCF, 1, 1, 0, 0}), mc("A", 1, {})}), 136},
        {"empty flag item", cat({header("D", "P", "A", 1, 2), mc("A", 1, item(MC_ITEM_FLAG_3060, {}))}), 136},
        {"two backup copy groups",
         cat({header("D", "P", "A", 1, 2), mc("A", 1, cat({bcg("A", 1, 1, 1), bcg("B", 2, 1, 1)}))}), 181},
        {"two archive copy groups",
         cat({header("D", "P", "A", 1, 2), mc("A", 1, cat({acg("A", 1, 1), acg("B", 2, 1)}))}), 182},
    };
    for (const Case &c : cases) {
        // Installing a good set first gives the refusal something to remove; without it the null
        // results below could just mean that no set had ever been installed.
        ASSERT_EQ(install(good), 0) << c.what;
        ASSERT_NE(psqGetPolHdr(pol, 0), nullptr);
        EXPECT_EQ(install(c.answer), c.rc) << c.what;
        EXPECT_EQ(psqGetPolHdr(pol, 0), nullptr) << c.what;
        EXPECT_EQ(psqGetMC(pol, nullptr, 0), nullptr) << c.what;
        // With no set at all the lookup by id also returns null, in contrast to the placeholder
        // record it gives for an unknown id in an installed set.
        EXPECT_EQ(psqGetMC_N(pol, 1, 0), nullptr) << c.what;
        EXPECT_EQ(psqGetMCList(pol, 0), nullptr) << c.what;
    }
}

TEST_F(PolicyFixture, FailedExchangeDropsTheOldClassesFromTheOptions)
{
    // Both statements name LONG, so the first install leaves pointers to that class in the
    // options.
    readOptions("INCLUDE /a/* LONG\nDIRMC LONG\n");
    ASSERT_EQ(install(threeClasses()), 0);
    ASSERT_NE(options->optP->fileInExList->mcP, nullptr);
    ASSERT_NE(options->optP->dirMC.mcP, nullptr);
    // The exchange now fails before it hands over any data, and its code comes back from the
    // install unchanged.
    server.rc = 11;
    EXPECT_EQ(install(threeClasses()), 11);
    // The slot keeps an empty set; nothing points at the destroyed one.
    ASSERT_NE(psqGetPolHdr(pol, 0), nullptr);
    EXPECT_EQ(psqGetPolHdr(pol, 0)->mcList, nullptr);
    EXPECT_EQ(psqGetMC(pol, "LONG", 0), nullptr);
    // The option entries live longer than the policy set. Their class pointers must be cleared
    // when the set is destroyed, or later binding would read freed memory.
    EXPECT_EQ(options->optP->fileInExList->mcP, nullptr);
    EXPECT_EQ(options->optP->dirMC.mcP, nullptr);
    EXPECT_EQ(options->optP->dirArchMC.mcP, nullptr);
}

TEST_F(PolicyFixture, DisabledQueryKeepsTheSet)
{
    ASSERT_EQ(install(threeClasses()), 0);
    psqDisableQuery(pol);
    // The empty answer would be refused with 183 if it were read. The 0 and the unchanged call
    // count show that the exchange is not contacted while the query is disabled.
    EXPECT_EQ(install({}), 0);
    EXPECT_EQ(server.calls, 1);
    EXPECT_NE(psqGetMC(pol, "LONG", 0), nullptr);
    psqEnableQuery(pol);
    // After enabling, the same empty answer reaches the parser and is refused.
    EXPECT_EQ(install({}), 183);
    EXPECT_EQ(server.calls, 2);
}

// The query through a session is the session's slot: an object made outside one refuses it.
TEST_F(PolicyFixture, ObjectOutsideASessionRefusesToQuery)
{
    // The count stays 0 because the refusal comes before the fake exchange is used.
    EXPECT_EQ(pol->psqSendQuery(pol, nullptr, nullptr), 109);
    EXPECT_EQ(server.calls, 0);
}

// A set for a node other than the one in the options goes into a second slot. The last argument of
// the lookups selects it: 0 for the own set, 1 for the other.
TEST_F(PolicyFixture, OtherNodeSetIsHeldApart)
{
    readOptions("INCLUDE /a/* LONG\n");
    ASSERT_EQ(install(threeClasses()), 0);
    // Kept as a pointer, not a name, so the later comparisons show that the own set was left alone
    // and not rebuilt with equal contents.
    pmMgmtClass *ownLong = psqGetMC(pol, "LONG", 0);
    ASSERT_EQ(install(cat({header("D2", "P2", "OTHER", 41, 42), mc("OTHER", 41, bcg("O", 1, 1, 1))}), "NODE2"), 0);
    EXPECT_EQ(server.node, "NODE2");
    EXPECT_STREQ(psqGetPolHdr(pol, 1)->domainName, "D2");
    EXPECT_STREQ(psqGetPolHdr(pol, 0)->domainName, "DOM1");
    EXPECT_EQ(psqGetMC(pol, nullptr, 1)->id, 41u);
    // While the other set exists, a name missing from it is not looked for in the own set.
    EXPECT_EQ(psqGetMC(pol, "LONG", 1), nullptr);
    EXPECT_EQ(psqGetMC(pol, "LONG", 0), ownLong);
    // The options stay bound to the own set.
    EXPECT_EQ(options->optP->fileInExList->mcP, ownLong);

    // Naming the own node explicitly drops the other set; "other" then falls back to the own set.
    ASSERT_EQ(install(threeClasses(), "NODE1"), 0);
    EXPECT_EQ(server.node, "NODE1");
    EXPECT_STREQ(psqGetPolHdr(pol, 1)->domainName, "DOM1");
    EXPECT_EQ(psqGetMC(pol, "OTHER", 1), nullptr);
}

// With no DIRMC the class for directories is chosen from the classes that have a backup copy
// group. Classes of mode 1 come first, the largest 4070 value winning; mode 2 classes are used
// only if there is no other.
TEST_F(PolicyFixture, DirectoryClassWithoutDirmc)
{
    // In the fallback row A is taken with 5 although B of mode 2 has 90. Among equal mode 1 values
    // the class received later wins, while with mode 2 only, A, received first, is taken.
    struct Case {
        const char *what;
        Bytes classes; // received in this order after the header naming class A the default
        const char *chosen;
    } cases[] = {
        {"largest 4070 value",
         cat({mc("A", 1, bcg("a", 1, 10, 1)), mc("B", 2, bcg("b", 2, 40, 1)), mc("C", 3, bcg("c", 3, 20, 1))}), "B"},
        {"equal values: received later wins", cat({mc("A", 1, bcg("a", 1, 30, 1)), mc("B", 2, bcg("b", 2, 30, 1))}),
         "B"},
        {"only absolute classes: received first", cat({mc("A", 1, bcg("a", 1, 5, 2)), mc("B", 2, bcg("b", 2, 9, 2))}),
         "A"},
        {"absolute class is only a fallback", cat({mc("A", 1, bcg("a", 1, 5, 1)), mc("B", 2, bcg("b", 2, 90, 2))}),
         "A"},
        {"classes without backup group skipped",
         cat({mc("A", 1, acg("a", 1, 5)), mc("B", 2, bcg("b", 2, 1, 1)), mc("C", 3, {})}), "B"},
        {"no class with a backup group", cat({mc("A", 1, acg("a", 1, 5)), mc("B", 2, {})}), nullptr},
    };
    for (const Case &c : cases) {
        // The same rig serves all rows, so each install must also replace the directory class
        // chosen for the row before.
        ASSERT_EQ(install(cat({header("D", "P", "A", 1, 99), c.classes})), 0) << c.what;
        pmMgmtClass *got = options->optP->dirMC.mcP;
        if (!c.chosen) {
            EXPECT_EQ(got, nullptr) << c.what;
        } else {
            ASSERT_NE(got, nullptr) << c.what;
            EXPECT_STREQ(got->name, c.chosen) << c.what;
        }
    }
}

// A named class is used as it is, even one of mode 2 such as DIRS. An unknown name gives 189 and a
// class without a backup copy group 190; there is no automatic choice in their place.
TEST_F(PolicyFixture, NamedDirectoryClass)
{
    Bytes answer = cat({header("D", "P", "STD", 1, 99), mc("STD", 1, bcg("s", 1, 1, 1)),
                        mc("NOBACK", 2, acg("n", 2, 1)), mc("DIRS", 3, bcg("d", 3, 1, 2))});
    struct Case {
        const char *dirmc;
        int rc;
        const char *bound;
    } cases[] = {{"dirs", 0, "DIRS"}, {"DEFAULT", 0, "DEFAULT"}, {"nosuch", 189, nullptr}, {"noback", 190, nullptr}};
    for (const Case &c : cases) {
        // The options object owns the name, so the old text is released before a new copy goes in.
        // The copy comes from VRK_STRDUP to match that release.
        VRK_FREE(options->optP->dirMC.mcName);
        options->optP->dirMC.mcName = VRK_STRDUP(c.dirmc);
        EXPECT_EQ(install(answer), c.rc) << c.dirmc;
        optMcInfo *pair = psqGetOverRideMC(pol, PSQ_DIRMC);
        ASSERT_EQ(pair, &options->optP->dirMC);
        if (c.bound) {
            ASSERT_NE(pair->mcP, nullptr) << c.dirmc;
            EXPECT_STREQ(pair->mcP->name, c.bound);
        } else {
            // The rows before the failing ones bound a class, so null here shows that a failed
            // name also clears the earlier binding.
            EXPECT_EQ(pair->mcP, nullptr) << c.dirmc;
        }
    }
    EXPECT_STREQ(options->optP->dirMC.mcName, "NOBACK"); // upper-cased in place
}

// The archive directory class follows one of two rules, selected by archDirDefault. When it is 1,
// the default class is taken if it has an archive group, otherwise the smallest 4080 value wins.
// When it is 0, the largest value wins and the default class takes a tie.
TEST_F(PolicyFixture, ArchiveDirectoryClass)
{
    Bytes defaultWithArchive = cat({header("D", "P", "A", 1, 99), mc("A", 1, acg("a", 1, 50)),
                                    mc("B", 2, acg("b", 2, 10)), mc("C", 3, acg("c", 3, 70)), mc("E", 4, {})});
    // The default class has no archive group here. With archDirDefault 1, C and D tie at 10 and D
    // is taken because it was received last and so stands first in the list; with 0, B wins with
    // 30.
    Bytes defaultWithout = cat({header("D", "P", "A", 1, 99), mc("A", 1, bcg("a", 1, 1, 1)),
                                mc("B", 2, acg("b", 2, 30)), mc("C", 3, acg("c", 3, 10)), mc("D", 4, acg("d", 4, 10))});
    // C stands before the default class in the list and has the same 70, so list order alone would
    // pick C.
    Bytes tieWithDefault = cat(
        {header("D", "P", "A", 1, 99), mc("A", 1, acg("a", 1, 70)), mc("C", 3, acg("c", 3, 70))});
    struct Case {
        const char *what;
        uint32_t funcBit9;
        const Bytes *answer;
        const char *chosen;
    } cases[] = {
        {"bit 9, default has an archive group", 1, &defaultWithArchive, "DEFAULT"},
        {"bit 9, smallest 4080, first in list order", 1, &defaultWithout, "D"},
        {"no bit 9, largest 4080", 0, &defaultWithArchive, "C"},
        {"no bit 9, default wins a tie", 0, &tieWithDefault, "DEFAULT"},
        {"no bit 9, default without archive group", 0, &defaultWithout, "B"},
    };
    for (const Case &c : cases) {
        // Must be set before install(), which copies it into the source description handed to the
        // query.
        archDirDefault = c.funcBit9;
        ASSERT_EQ(install(*c.answer), 0) << c.what;
        pmMgmtClass *got = options->optP->dirArchMC.mcP;
        ASSERT_NE(got, nullptr) << c.what;
        EXPECT_STREQ(got->name, c.chosen) << c.what;
    }
    // With no archive copy group anywhere nothing is bound.
    ASSERT_EQ(install(cat({header("D", "P", "A", 1, 99), mc("A", 1, bcg("a", 1, 1, 1))})), 0);
    // The rows above left a class bound, so this also shows that the pointer is reset.
    EXPECT_EQ(options->optP->dirArchMC.mcP, nullptr);
}

struct PolicyMessages : nlstest::MessageTest {};

// An ARCHMC that names no class makes the install return 187, but the other class names in the
// options are still resolved and an unknown INCLUDE class is reported in the log.
TEST_F(PolicyMessages, UnknownArchmcAndIncludeClassStillResolveTheRest)
{
    ASSERT_NO_FATAL_FAILURE(openRepository(
        "20305 I The management class '%s' named for directories does not exist or has no backup copy group.\\n\n"
        "20306 I The management class '%s' named by the include statement at line %d does not exist; the default "
        "class is used.\\n\n",
        10, path("vrkerror.log").c_str()));
    // The fixture base here is the message test, so the rig is a local object.
    PolicyRig f;
    f.readOptions("EXCLUDE /tmp/*\nINCLUDE /a/* long\nINCLUDE /x/* NOSUCHCLASS\nINCLUDE /b/*\n");
    f.options->optP->archMC.mcName = VRK_STRDUP("archnone");
    EXPECT_EQ(f.install(threeClasses()), 187);
    const clientOptions &o = *f.options->optP;
    EXPECT_STREQ(o.archMC.mcName, "ARCHNONE");
    EXPECT_EQ(o.archMC.mcP, nullptr);
    // The archive directory class follows the override, which names nothing.
    EXPECT_EQ(o.dirArchMC.mcP, nullptr);
    ASSERT_NE(o.dirMC.mcP, nullptr);
    // Chosen automatically, since no DIRMC was given: LONG has 90 against 30 for STANDARD.
    EXPECT_STREQ(o.dirMC.mcP->name, "LONG");
    pmMgmtClass *dflt = psqGetMC(f.pol, nullptr, 0);
    std::vector<std::pair<std::string, pmMgmtClass *>> bound;
    // The list runs from the newest statement to the oldest, so index 0 is the last line read and
    // index 3 the EXCLUDE.
    for (const OptInclExcl *e = o.fileInExList; e; e = e->nextP) bound.emplace_back(e->rawForm, e->mcP);
    // Stops the test before the fixed indexes below could run past the end.
    ASSERT_EQ(bound.size(), 4u);
    EXPECT_EQ(bound[0], std::make_pair(std::string("/b/*"), dflt));
    EXPECT_EQ(bound[1], std::make_pair(std::string("/x/*"), dflt));
    EXPECT_EQ(bound[2], std::make_pair(std::string("/a/*"), psqGetMC(f.pol, "LONG", 0)));
    EXPECT_EQ(bound[3].second, nullptr); // an EXCLUDE has no class
    std::string log = nlstest::readFile(path("vrkerror.log"));
    EXPECT_NE(log.find("The management class 'NOSUCHCLASS' named by the include statement at line 3 does not exist"),
              std::string::npos)
        << log;

    // A DIRMC naming no class is refused after the message.
    f.options->optP->dirMC.mcName = VRK_STRDUP("gone");
    // ARCHMC still names a missing class, but the result is now 189 and no longer 187: the
    // directory failure decides the code. The log shows the name upper-cased.
    EXPECT_EQ(f.install(threeClasses()), 189);
    log = nlstest::readFile(path("vrkerror.log"));
    EXPECT_NE(log.find("The management class 'GONE' named for directories"), std::string::npos) << log;
}

} // namespace
