// Include/exclude evaluation and class binding: option statements with classes against one policy set, read as
// a table of object name, operation and the binding fields expected in the attribute record.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include "common/fio/fioattr.h"
#include "common/mem/vrkmem.h"
#include "common/opt/optinex.h"
#include "common/pol/polbind.h"
#include "common/pol/polrig.h"

namespace {

using namespace psitems;

// STANDARD is the default class; NOBACK has only an archive group, NOARCH only a backup group.
Bytes policySet()
{
    return cat({header("DOM", "PS", "STANDARD", 11, 99),
                mc("STANDARD", 11, cat({bcg("STANDARD", 101, 30, CG_MODE_MODIFIED), acg("STANDARD", 201, 365)})),
                mc("MC1", 21, cat({bcg("MC1", 121, 60, CG_MODE_MODIFIED), acg("MC1", 221, 30)})),
                mc("NOBACK", 31, acg("NOBACK", 231, 10)), mc("NOARCH", 41, bcg("NOARCH", 141, 10, CG_MODE_MODIFIED))});
}

// Statement lines; a line "SCOPE5 pattern" adds an exclusion of the implicit space-management scope, which no
// option keyword produces.
void addStatements(PolicyRig &rig, const std::string &text)
{
    std::istringstream lines(text);
    std::string line, plain;
    while (std::getline(lines, line)) {
        if (line.rfind("SCOPE5 ", 0) == 0)
            ASSERT_EQ(optAddIncludeExcludeEntry(rig.options, 1, line.c_str() + 7, IE_EXCLUDE, IE_SPACEMGMT_IMPLICIT),
                      0);
        else ASSERT_NO_FATAL_FAILURE(rig.readOptions(line + "\n"));
    }
}

constexpr uint32_t KEPT_MC = 777, KEPT_CG = 888; // ids in the record before binding

TEST(PolicyBinding, FilesAgainstStatementsAndClasses)
{
    struct Case {
        const char *statements; // newest last
        const char *dfsStatements;
        const char *archmc;
        const char *name;
        uint32_t operation;
        uint8_t nameKind;
        uint8_t state;
        const char *boundClass; // name of the class in the record, null for none
        uint32_t mcId, cgId;
        int excluded;
    } cases[] = {
        // No statements: the default class and its backup group.
        {"", "", nullptr, "/a/b", 0, 0, 2, "DEFAULT", 11, 101, 0},
        {"", "", nullptr, "/a/b", 3, 0, 2, "DEFAULT", 11, 201, 0},
        // An INCLUDE after an EXCLUDE is searched first.
        {"EXCLUDE /a/*\nINCLUDE /a/b MC1", "", nullptr, "/a/b", 0, 0, 1, "MC1", 21, 121, 0},
        {"EXCLUDE /a/*\nINCLUDE /a/b MC1", "", nullptr, "/a/c", 0, 0, 0, "DEFAULT", KEPT_MC, KEPT_CG, 1},
        {"INCLUDE /a/* MC1\nEXCLUDE /a/b", "", nullptr, "/a/b", 1, 0, 0, "DEFAULT", KEPT_MC, KEPT_CG, 1},
        {"INCLUDE /a/* MC1\nEXCLUDE /a/b", "", nullptr, "/a/c", 1, 0, 1, "MC1", 21, 121, 0},
        {"INCLUDE /a/.../* mc1", "", nullptr, "/a/x/y/z", 2, 0, 1, "MC1", 21, 121, 0},
        // EXCLUDE.BACKUP holds for operations 0 and 1 only.
        {"EXCLUDE.BACKUP /a/*", "", nullptr, "/a/b", 0, 0, 0, "DEFAULT", KEPT_MC, KEPT_CG, 1},
        {"EXCLUDE.BACKUP /a/*", "", nullptr, "/a/b", 1, 0, 0, "DEFAULT", KEPT_MC, KEPT_CG, 1},
        {"EXCLUDE.BACKUP /a/*", "", nullptr, "/a/b", 2, 0, 2, "DEFAULT", 11, 101, 0},
        {"EXCLUDE.BACKUP /a/*", "", nullptr, "/a/b", 3, 0, 2, "DEFAULT", 11, 201, 0},
        // Archive passes over every EXCLUDE; an INCLUDE still binds its class.
        {"EXCLUDE /a/*", "", nullptr, "/a/b", 3, 0, 2, "DEFAULT", 11, 201, 0},
        {"INCLUDE /a/b MC1\nEXCLUDE /a/*", "", nullptr, "/a/b", 3, 0, 1, "MC1", 21, 221, 0},
        // Operation 4 evaluates as a non-archive operation but binds as an archive.
        {"EXCLUDE /a/*", "", nullptr, "/a/b", 4, 0, 0, "DEFAULT", 11, 201, 0},
        // ARCHMC wins over any INCLUDE class, for archive only.
        {"INCLUDE /a/* MC1", "", "NOBACK", "/a/b", 3, 0, 1, "NOBACK", 31, 231, 0},
        {"INCLUDE /a/* MC1", "", "NOBACK", "/a/b", 0, 0, 1, "MC1", 21, 121, 0},
        {"EXCLUDE /a/*", "", "MC1", "/a/b", 4, 0, 0, "MC1", 21, 221, 0},
        // A class without the copy group of the operation counts as excluded.
        {"INCLUDE /n/* NOBACK", "", nullptr, "/n/f", 0, 0, 1, "NOBACK", 31, 0, 1},
        {"INCLUDE /n/* NOBACK", "", nullptr, "/n/f", 3, 0, 1, "NOBACK", 31, 231, 0},
        {"INCLUDE /n/* NOARCH", "", nullptr, "/n/f", 3, 0, 1, "NOARCH", 41, 0, 1},
        // An unknown class in an INCLUDE binds the default class.
        {"INCLUDE /x/* NOSUCHCLASS", "", nullptr, "/x/f", 0, 0, 1, "DEFAULT", 11, 101, 0},
        // Space management: its own scopes; the copy group id is left as it was.
        {"EXCLUDE.SPACEMGMT /s/*", "", nullptr, "/s/f", 7, 0, 0, "DEFAULT", KEPT_MC, KEPT_CG, 0},
        {"EXCLUDE.SPACEMGMT /s/*", "", nullptr, "/s/f", 0, 0, 2, "DEFAULT", 11, 101, 0},
        {"SCOPE5 /s/*", "", nullptr, "/s/f", 7, 0, 4, "DEFAULT", KEPT_MC, KEPT_CG, 0},
        {"SCOPE5 /s/*", "", nullptr, "/s/f", 0, 0, 2, "DEFAULT", 11, 101, 0},
        {"INCLUDE /s/* MC1", "", nullptr, "/s/f", 7, 0, 1, "MC1", 21, KEPT_CG, 0},
        // DFS objects are evaluated against the DFS statements only.
        {"INCLUDE /d/* MC1", "EXCLUDE /d/*", nullptr, "/d/f", 0, 7, 0, "DEFAULT", KEPT_MC, KEPT_CG, 1},
        {"INCLUDE /d/* MC1", "EXCLUDE /d/*", nullptr, "/d/f", 0, 0, 1, "MC1", 21, 121, 0},
        {"", "INCLUDE /d/* noarch", nullptr, "/d/f", 0, 7, 1, "NOARCH", 41, 141, 0},
    };
    for (const Case &c : cases) {
        std::string what = std::string(c.statements) + " | " + c.dfsStatements + " | " + c.name + " op " +
                           std::to_string(c.operation) + " kind " + std::to_string(c.nameKind);
        PolicyRig rig;
        ASSERT_NO_FATAL_FAILURE(addStatements(rig, c.dfsStatements)) << what;
        clientOptions *o = rig.options->optP;
        o->dfsFileInExList = o->fileInExList;
        o->fileInExList = nullptr;
        ASSERT_NO_FATAL_FAILURE(addStatements(rig, c.statements)) << what;
        if (c.archmc) o->archMC.mcName = VRK_STRDUP(c.archmc);
        ASSERT_EQ(rig.install(policySet()), 0) << what;

        Attrib attrib{};
        attrib.nameSpace = c.nameKind;
        attrib.mcId = KEPT_MC;
        attrib.cgId = KEPT_CG;
        attrib.flags = 0x1F; // bits outside the include state are kept
        pbFileBind(rig.pol, c.name, &attrib, c.operation);
        EXPECT_EQ(pbIncludeState(&attrib), c.state) << what;
        EXPECT_EQ(attrib.flags & 0x1F, 0x1F) << what;
        if (c.boundClass) {
            ASSERT_NE(attrib.mcP, nullptr) << what;
            EXPECT_STREQ(attrib.mcP->name, c.boundClass) << what;
        } else {
            EXPECT_EQ(attrib.mcP, nullptr) << what;
        }
        EXPECT_EQ(attrib.mcId, c.mcId) << what;
        EXPECT_EQ(attrib.cgId, c.cgId) << what;
        EXPECT_EQ(pbIsConsideredExcluded(&attrib, c.operation), c.excluded) << what;

        pmMgmtClass *cls = nullptr;
        EXPECT_EQ(IncludeObj(rig.pol, c.name, &cls, c.operation, c.nameKind), c.state) << what;
    }
}

TEST(PolicyBinding, WithoutPolicySetNothingIsBound)
{
    PolicyRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.readOptions("INCLUDE /a/* MC1\n"));
    for (uint32_t op : {0u, 3u, 7u}) {
        Attrib attrib{};
        attrib.mcId = KEPT_MC;
        attrib.cgId = KEPT_CG;
        pbFileBind(rig.pol, "/b/c", &attrib, op);
        EXPECT_EQ(pbIncludeState(&attrib), IE_STATE_DEFAULT) << op;
        EXPECT_EQ(attrib.mcP, nullptr) << op;
        EXPECT_EQ(attrib.mcId, 0u) << op;
        EXPECT_EQ(attrib.cgId, 0u) << op;
        EXPECT_EQ(pbIsConsideredExcluded(&attrib, op), 0) << op;
        Attrib dir{};
        dir.mcId = KEPT_MC;
        EXPECT_EQ(pbDirBind(rig.pol, &dir, op), op == 3 ? &rig.options->optP->dirArchMC : &rig.options->optP->dirMC);
        EXPECT_EQ(pbIncludeState(&dir), IE_STATE_EXCLUDED);
        EXPECT_EQ(dir.mcId, 0u);
    }
    EXPECT_EQ(pbIsConsideredExcluded(nullptr, 0), 0);
}

TEST(PolicyBinding, DirectoriesTakeTheDirectoryClasses)
{
    PolicyRig rig;
    // Statements are never consulted for directories.
    ASSERT_NO_FATAL_FAILURE(rig.readOptions("EXCLUDE /d/*\n"));
    ASSERT_EQ(rig.install(policySet()), 0);
    struct Case {
        uint32_t operation;
        const char *boundClass;
        uint32_t mcId, cgId;
    } cases[] = {{0, "MC1", 21, 121},
                 {2, "MC1", 21, 121},
                 {7, "MC1", 21, 121},
                 {3, "DEFAULT", 11, 201},
                 {4, "DEFAULT", 11, 201}};
    for (const Case &c : cases) {
        Attrib dir{};
        dir.flags = 0x03;
        optMcInfo *pair = c.operation % 2 == 0 ? pbDirBind(rig.pol, &dir, c.operation)
                                               : pbDirBindWithName(rig.pol, "/d/e", &dir, c.operation);
        bool archive = c.operation == 3 || c.operation == 4;
        EXPECT_EQ(pair, archive ? &rig.options->optP->dirArchMC : &rig.options->optP->dirMC) << c.operation;
        ASSERT_NE(dir.mcP, nullptr) << c.operation;
        EXPECT_STREQ(dir.mcP->name, c.boundClass) << c.operation;
        EXPECT_EQ(dir.mcId, c.mcId) << c.operation;
        EXPECT_EQ(dir.cgId, c.cgId) << c.operation;
        EXPECT_EQ(pbIncludeState(&dir), IE_STATE_DEFAULT) << c.operation;
        EXPECT_EQ(dir.flags & 0x1F, 0x03) << c.operation;
    }

    // When no class has a backup copy group there is no directory class.
    ASSERT_EQ(rig.install(cat({header("D", "P", "A", 1, 99), mc("A", 1, acg("a", 5, 1))})), 0);
    Attrib dir{};
    dir.mcId = KEPT_MC;
    dir.cgId = KEPT_CG;
    pbDirBind(rig.pol, &dir, 0);
    EXPECT_EQ(pbIncludeState(&dir), IE_STATE_EXCLUDED);
    EXPECT_EQ(dir.mcP, nullptr);
    EXPECT_EQ(dir.mcId, 0u);
    EXPECT_EQ(dir.cgId, 0u);
    pbDirBind(rig.pol, &dir, 3);
    EXPECT_EQ(pbIncludeState(&dir), IE_STATE_DEFAULT);
    EXPECT_EQ(dir.cgId, 5u);
}

TEST(PolicyBinding, NamesOfAnyLengthAreEvaluatedWhole)
{
    PolicyRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.readOptions("EXCLUDE /long/.../*.tmp\n"));
    ASSERT_EQ(rig.install(policySet()), 0);
    std::string deep = "/long";
    while (deep.size() < 5000) deep += "/component";
    pmMgmtClass *cls = nullptr;
    EXPECT_EQ(IncludeObj(rig.pol, (deep + "/x.tmp").c_str(), &cls, 0, 0), IE_STATE_EXCLUDED);
    EXPECT_EQ(IncludeObj(rig.pol, (deep + "/x.txt").c_str(), &cls, 0, 0), IE_STATE_DEFAULT);
    EXPECT_STREQ(cls->name, "DEFAULT");
}

} // namespace
