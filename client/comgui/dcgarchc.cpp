// The archive controller (dcgarchc.h).
#include "client/comgui/dcgarchc.h"
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcgbackc.h"
#include "client/comgui/dcgbstat.h"
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgopui.h"
#include "client/unx/dguiutil.h"
#include "common/ba/babackup.h"
#include "common/ba/barc.h"
#include "common/ba/corrctab.h"
#include "common/ba/hlquery.h"
#include "common/ba/pathstr.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/filem/filespec.h"
#include "common/fs/corrtab.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/opt/opttable.h"
#include "common/pol/polset.h"
#include "common/ut/clmisc.h"
#include "common/ut/hooks.h"
#include "common/ut/linklist.h"
#include "common/ut/trace.h"
#include "common/ut/vrkrc.h"
#include <cctype>
#include <cstring>

namespace {

constexpr cliFuncState_t kOperationArchive = cliFuncArchive;
constexpr int kStoppedByServer = 162, kArchiveIncomplete = 11;
// The archive window's own informs; the detailed progress window replaces the statistics' view.
constexpr DcgOperationShape kShape{
    INFORM_ARCHIVE_OPEN, INFORM_ARCHIVE_CLOSE, INFORM_ARCHIVE_CLOSED, cgActivityBackup, true, true, false};
// The server asked whether a long list of descriptions should go on, and the query was not to.
constexpr int kLongListDeclined = 907;
// Serves both as the text of the default line in the class menu and as the name by which
// cgPerformArchiveBasedOnTree recognises that no override is wanted.
constexpr char kDefaultClass[] = "DEFAULT";

clientOptions *values() { return optionObjectP ? optGetOptionP(optionObjectP) : nullptr; }


// A null text is copied as an empty one. The copy belongs to the pool and goes with mpDestroy, so
// it is not freed by itself.
char *poolCopy(int pool, const char *text) { return mpStrDup(pool, const_cast<char *>(text ? text : "")); }

} // namespace

DcgArchiveController::DcgArchiveController(DcgBaseController *o, MotifComponent *p, MotifComponent *second, Sess_o *s)
    : DcgOperationController(kShape, &DcgViews::createArchiveByTree, &DcgViews::destroyArchiveByTree, o, p, second, s),
      options{}, mcNames(nullptr), mcIndex(nullptr), mcMenu(nullptr), mcPool(-1)
{
    showWindowAgain = dcgTreeViewAfterRun() ? 1 : 0;
    // Must come before cgSetDefaultOptions, which destroys any pool whose number is not -1. The
    // zero from options{} would be taken for a pool that this controller never created.
    options.descriptionPool = -1;
    cgSetDefaultOptions();
}

DcgArchiveController::~DcgArchiveController()
{
    // The window goes first, because it was handed the tree and the option lists that are deleted
    // next.
    if (window && dcgViews.destroyArchiveByTree) dcgViews.destroyArchiveByTree(window);
    delete tree;
    delete stats;
    delete activity;
    if (options.descriptions) delete_LinkedList(options.descriptions);
    if (options.descriptionPool != -1) mpDestroy(options.descriptionPool);
    dropClassMenu();
}

void DcgArchiveController::dropClassMenu()
{
    if (mcMenu) delete_LinkedList(mcMenu);
    mcMenu = nullptr;
    if (mcPool != -1) mpDestroy(mcPool);
    mcPool = -1;
    // The index array was allocated from mcPool and went with it, so it is only forgotten here.
    // The name list is a block of its own and is freed separately.
    mcIndex = nullptr;
    if (mcNames) vrkFree(mcNames, __FILE__, __LINE__);
    mcNames = nullptr;
    options.mcMenu = nullptr;
}

void DcgArchiveController::cgSetDefaultOptions()
{
    clientOptions *o = values();
    options.lockedFlags = 0;
    options.compression = o && o->compression == 1 ? 1 : 0;
    uint32_t forced = 0;
    int sum = 0;
    if (optionObjectP) sum += optIsOptServerForced(optionObjectP, OPT_COMPRESSION, &forced);
    // The user may change compression only if the server does not force the option and the
    // session's value is 3. With forced 0 and a session value of 1 the choice is locked; without a
    // session the forced flag alone decides.
    if (forced == 1 || (session && session->sessGetUint8(session, SESS_U8_COMPRESSION) != 3))
        options.lockedFlags |= AROPT_COMPRESSION_LOCKED;
    options.compressAlways = o ? o->compressal : 0;
    // Cleared again so that a 1 from the compression query cannot lock this option too.
    forced = 0;
    if (optionObjectP) sum += optIsOptServerForced(optionObjectP, OPT_COMPRESSALWAYS, &forced);
    if (forced == 1) options.lockedFlags |= AROPT_COMPRESSALWAYS_LOCKED;

    if (options.descriptions) delete_LinkedList(options.descriptions);
    if (options.descriptionPool != -1) mpDestroy(options.descriptionPool);
    options.descriptionPool = mpCreate(1);
    options.descriptions = options.descriptionPool != -1 ? new_LinkedList(nullptr) : nullptr;
    options.description[0] = 0;
    options.deleteFiles = 0;
    char generated[DCG_DESCRIPTION_SIZE];
    GenDefaultArchDescription(generated);
    // The generated description is the first entry; cgPrepareArchiveTree adds those from the
    // server below it.
    if (options.descriptions)
        if (char *copy = poolCopy(options.descriptionPool, generated))
            options.descriptions->llInsertAtTop(options.descriptions, copy);
    // Set to 1 only with a session. cgQueryDescriptions uses the session without a test and relies
    // on this flag having been checked by its caller.
    options.descriptionQuery = session && session->sessTestFuncMap(session, 6) ? 1 : 0;
    options.overrideMC = 0;
    if (o) {
        o->archMC.mcP = nullptr;
        if (o->archMC.mcName) vrkFree(o->archMC.mcName, __FILE__, __LINE__);
        o->archMC.mcName = nullptr;
    }
    if (sum != 0)
        trLogPrintf(__FILE__, __LINE__, TR_ERROR, "Error %d obtaining server force setting for options.\n", sum);
}

LinkedList_t *DcgArchiveController::cgGenerateMCList()
{
    dropClassMenu();
    PolicyObject *policy = session ? session->sessGetPolicy(session) : nullptr;
    mcPool = mpCreate(1);
    mcMenu = mcPool != -1 ? new_LinkedList(nullptr) : nullptr;
    mcNames = mcMenu && policy ? psqGetMCList(policy, 0) : nullptr;
    size_t count = 0;
    while (mcNames && mcNames[count]) ++count;
    // One slot more than there are names, for the default line: three classes need up to four
    // entries. Without a policy or a name list the pointer stays null, and everything made so far
    // is dropped.
    mcIndex = mcNames ? static_cast<uint16_t *>(mpAlloc(mcPool, (count + 1) * sizeof(uint16_t))) : nullptr;
    if (!mcIndex) {
        dropClassMenu();
        return nullptr;
    }
    // The item count before the insertion is the number of the new line, so the index has to be
    // stored first. With classes A, B and C, where B has no archive copy group, the lines are
    // DEFAULT, A, C and mcIndex holds DCG_DEFAULT_CLASS_LINE, 0, 2. A line that cannot be copied
    // takes no slot, which keeps menu and index in step.
    auto addLine = [this](const char *name, const pmMgmtClass *mc, uint16_t index) {
        char number[16];
        snprintf(number, sizeof number, "%u", static_cast<unsigned>(mc->archiveCG->value4080));
        char *line = poolCopy(mcPool, nlmessage(NLMSG(15008), name, number));
        if (!line) return;
        mcIndex[mcMenu->llGetNumItems(mcMenu)] = index;
        mcMenu->llInsertAtBottom(mcMenu, line);
    };
    pmMgmtClass *defaultClass = psqGetMC(policy, nullptr, 0);
    if (defaultClass && defaultClass->archiveCG) addLine(kDefaultClass, defaultClass, DCG_DEFAULT_CLASS_LINE);
    for (uint16_t i = 0; i < count; ++i) {
        pmMgmtClass *mc = psqGetMC(policy, mcNames[i], 0);
        if (mc && mc->archiveCG) addLine(mcNames[i], mc, i);
    }
    options.mcMenu = mcMenu;
    return mcMenu;
}

char *DcgArchiveController::cgMapMCMenu(unsigned short line)
{
    static char defaultName[sizeof kDefaultClass];
    if (!mcMenu || !mcIndex || line >= mcMenu->llGetNumItems(mcMenu)) return nullptr;
    uint16_t index = mcIndex[line];
    if (index == DCG_DEFAULT_CLASS_LINE) {
        memcpy(defaultName, kDefaultClass, sizeof kDefaultClass);
        return defaultName;
    }
    char *name = mcNames[index];
    for (char *c = name; *c; ++c) *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    return name;
}

int DcgArchiveController::cgQueryDescriptions(LinkedList_t *list, int pool, char *pattern)
{
    uint8_t continueLong = 0;
    const char *node = session->sessGetString(session, SESS_STR_NODENAME);
    const char *ownerName = session->sessGetString(session, SESS_STR_OWNER);
    for (;;) {
        int rc = hlQryUniqueArchDescr(session, list, pool, pattern, node ? node : "", ownerName ? ownerName : "",
                                      continueLong);
        if (rc != kLongListDeclined) return rc;
        // Only the answer 1 goes on. The next pass then runs with continueLong set, which tells
        // the query that the long list is wanted.
        if (dcgBoxMsg(MSGBOX_QUESTION, NLMSG(5148)) != 1) return RC_ABORT_BY_USER;
        continueLong = 1;
        dcgBoxMsg(MSGBOX_INFO, NLMSG(15126));
        // The list starts again: what came before the question is asked for once more.
        list->llDeleteAllItems(list);
    }
}

int DcgArchiveController::cgPrepareArchiveTree()
{
    delete tree;
    tree = new DcgClientFileSystemTree(cliFuncArchive);
    tree->cgSetController(this);
    const char *node = session ? session->sessGetString(session, SESS_STR_NODENAME) : nullptr;
    DcgBaseNode *machine = tree->cgCreateMachineNode(const_cast<char *>(node ? node : ""), selNone);
    // The machine node is the root; its children are loaded and it is expanded at once, so that
    // the tree opens with its first level in view.
    if (void *root = machine ? tree->cgInsSibling(nullptr, machine) : nullptr) {
        tree->cgLoadNode(root, bTrue, bFalse);
        tree->cgSetExpand(root, bTrue);
    }
    int rc = 0;
    if (options.descriptionQuery == 1) {
        char pattern[8];
        snprintf(pattern, sizeof pattern, "%s", gStrOSAnyMatch);
        int scratchPool = mpCreate(4);
        LinkedList_t *scratch = scratchPool != -1 ? new_LinkedList(nullptr) : nullptr;
        if (!scratch) {
            if (scratchPool != -1) mpDestroy(scratchPool);
            return RC_NO_MEMORY;
        }
        rc = cgQueryDescriptions(scratch, options.descriptionPool, pattern);
        if (rc == 0 && options.descriptions) {
            for (llNode_t *i = scratch->llGetNextItem(scratch, nullptr); i; i = scratch->llGetNextItem(scratch, i)) {
                auto *record = static_cast<hlArchDescr_t *>(scratch->llGetData(scratch, i));
                if (char *copy = record ? poolCopy(options.descriptionPool, record->description) : nullptr)
                    options.descriptions->llInsertAtBottom(options.descriptions, copy);
            }
        } else if (rc != 0 && rc != HL_RC_NO_DESC_QUERY) {
            dcgBoxRc(rc);
        }
        delete_LinkedList(scratch);
        mpDestroy(scratchPool);
    }
    options.mcChoice = 0;
    options.mcMenu = cgGenerateMCList();
    window->ciInitializeOptions(options);
    window->ciInitializeWindowItems();
    window->ciInitializeListboxes(tree);
    return rc;
}

void DcgArchiveController::cgPerformArchiveBasedOnTree()
{
    PolicyObject *policy = session ? session->sessGetPolicy(session) : nullptr;
    if (!tree || !window || tree->cgIsSelMatching() != bTrue) return;
    dcgSpin(bTrue);
    int rc = CheckSession(session, 0);
    if (rc != 0) {
        dcgSpin(bFalse);
        dcgBoxRc(rc);
        cgListenToInforms(INFORM_ARCHIVE_CLOSE, nullptr);
        return;
    }
    // The policy is fetched again after the session check, so that the class lookups below work
    // with what the session holds now.
    policy = session->sessGetPolicy(session);
    PolicySetHdr_t *header = policy ? psqGetPolHdr(policy, 0) : nullptr;
    if (!header || !header->anyArchiveCG) {
        dcgSpin(bFalse);
        dcgBoxMsg(MSGBOX_WARNING, NLMSG(5007));
        // Closing can end in INFORM_ARCHIVE_CLOSED, on which the application controller deletes
        // this object. Therefore the method returns at once and touches no member.
        cgListenToInforms(INFORM_ARCHIVE_CLOSE, nullptr);
        return;
    }
    // A local copy: the description filled in or trimmed below does not change the window's
    // options. Each BackupSpec points into this copy, so it has to live until the last baSelective
    // call is over.
    DcgArOptions opts = window->ciGetOptions();
    if (opts.description[0] == 0) GenDefaultArchDescription(opts.description);
    else strStripTrailingSpaces(opts.description);

    window->ciHideWindow();
    if (!activity) activity = new DcgActivityController(this);
    activity->cgCreateActivityWindow(cgActivityBackup, window->ciComponent(), window->ciComponent());
    // The statistics are made anew for each run, while the activity controller is kept. The backup
    // object made below gets them as callback data, so they must outlast it.
    delete stats;
    stats = new DcgBackupStats(this, session, kOperationArchive, bTrue);
    stats->cgInitBackupStatus();
    stats->cgSetActivityView(activity);

    const char *node = session->sessGetString(session, SESS_STR_NODENAME);
    BackupObj *archive = baNewBackupObj(session, DcgBackupStats::cgBackStatusCallbackInterface, stats, 3);
    corrSTable_t *serverTable = new_CorrSTable(session, node ? node : "");
    if (!archive || !serverTable) {
        dcgSpin(bFalse);
        dcgBoxRc(RC_NO_MEMORY);
        if (archive) baDeleteBackupObj(archive);
        if (serverTable) delete_CorrSTable(serverTable);
        activity->cgActionComplete();
        return;
    }
    baSetCompressStates(archive, static_cast<uint8_t>(opts.compression), opts.compressAlways);
    // File space numbers kept from an earlier run are set to 0, and the loop below associates each
    // selected item's file space anew.
    CorrCTable *clientTable = tree->cgGetCorrTable();
    if (clientTable)
        for (_CorrCInfo *e = clientTable->ctGetNextItem(clientTable, nullptr, 0xff); e;
             e = clientTable->ctGetNextItem(clientTable, e, 0xff))
            clientTable->ctSetAssociatedFsID(clientTable, e, 0);

    // The chosen class binds archived files and directories for this run only.
    optMcInfo *files = nullptr, *dirs = nullptr, savedFiles{}, savedDirs{};
    bool overridden = false;
    if (opts.overrideMC == 1) {
        char *name = cgMapMCMenu(opts.mcChoice);
        files = psqGetOverRideMC(policy, PSQ_ARCHMC);
        dirs = psqGetOverRideMC(policy, PSQ_DIRARCHMC);
        // The default line needs no override, and neither does a line without a name. Otherwise
        // both records are saved by value before they are overwritten, and overridden notes that
        // they must be put back.
        if (name && files && dirs && strcmp(name, kDefaultClass) != 0) {
            pmMgmtClass *mc = psqGetMC(policy, name, 0);
            savedFiles = *files;
            savedDirs = *dirs;
            *files = {name, mc};
            *dirs = {name, mc};
            psqSetOverRideMC(policy, PSQ_ARCHMC, files);
            psqSetOverRideMC(policy, PSQ_DIRARCHMC, dirs);
            overridden = true;
        }
    }

    rc = tree->cgPrepareNodesForOperation();
    dcgSpin(bFalse);
    fsMountEntry *mounts = tree->cgGetMountListP();
    fileSpec_t *fs = nullptr;
    if (rc == 0) {
        fs = fmNewFileSpec("", "", "");
        if (!fs) rc = RC_NO_MEMORY;
        void *node = nullptr;
        // One file specification is refilled for each selected item. The loop ends with the
        // selection or at the first code other than 0.
        while (rc == 0 && tree->cgGetNextSelection(&node, bFalse) == bTrue) {
            unsigned char type = 0;
            void *volId = nullptr;
            rc = tree->cgGetAsFileSpec(node, fs, &type, &volId);
            uint32_t fsID = 0;
            if (rc == 0)
                rc = dcgAssociateFileSpace(static_cast<_CorrCInfo *>(volId), clientTable, serverTable, fs, &fsID);
            if (rc != 0) break;
            fmSetMountEntry(fs, mounts);
            fmSetfsID(fs, fsID);
            BackupSpec spec;
            baInitDefaultSpec(&spec, fs, BACK_ARCHIVE);
            // A directory is taken with all it holds, and a volume in addition as a whole file
            // space from its root. For any other type these flags are 0 and the file name stays as
            // the tree gave it, whereas a container's name becomes the match-all pattern below.
            const bool container = type == nodeVolume || type == nodeDirectory;
            spec.allInDir = spec.wildName = spec.subdir = container ? 1 : 0;
            spec.volInfo = spec.wholeFs = type == nodeVolume ? 1 : 0;
            if (type == nodeVolume) spec.fsRootDir = 1;
            spec.dirsOnly = spec.filesOnly = 0;
            spec.sparseTree = 1;
            spec.description = opts.description;
            spec.deleteFiles = opts.deleteFiles;
            if (container) {
                fmSetFileName(fs, "");
                fmConCat(fs, gStrOSAnyMatch, FM_CAT_LL);
            }
            rc = baSelective(archive, &spec);
            if (rc != 0) break;
            // Only an item that went through loses its selection. If the second of three fails,
            // the first is deselected, while the second and third stay selected.
            tree->cgSetSelectionState(node, selNone, bTrue);
        }
        // Reached after a loop that broke off as well, so the totals cover what was done up to
        // then.
        stats->cgFinalStats();
    }
    activity->cgActionComplete();
    SwitchProcess(1);
    // The policy's records must be put back before anything else uses them. There is no return
    // between the override and this point, and one added there would leave the chosen class in
    // force for later operations.
    if (overridden) {
        *files = savedFiles;
        *dirs = savedDirs;
        psqSetOverRideMC(policy, PSQ_ARCHMC, files);
        psqSetOverRideMC(policy, PSQ_DIRARCHMC, dirs);
    }
    switch (rc) {
    case 0:
        // The message of success appears only when cgShowFailures reports that it had nothing to
        // show.
        if (!cgShowFailures(NLMSG(5161))) dcgBoxMsg(MSGBOX_INFO, NLMSG(5021));
        break;
    case kArchiveIncomplete: dcgBoxMsg(MSGBOX_WARNING, NLMSG(5020)); break;
    case RC_ABORT_BY_USER:
        dcgBoxMsg(MSGBOX_WARNING, NLMSG(5019));
        // Asks for the window again whatever preference the constructor read, as do the two codes
        // below that share a case.
        showWindowAgain = 1;
        break;
    case RC_NO_MEMORY: dcgBoxMsg(MSGBOX_WARNING, NLMSG(5018)); break;
    case kStoppedByServer:
    case BA_RC_WILD_DESCRIPTION:
        dcgBoxRc(rc);
        showWindowAgain = 1;
        break;
    default: dcgBoxRc(rc); break;
    }
    baDeleteBackupObj(archive);
    delete_CorrSTable(serverTable);
    // Still null when preparing the nodes failed or the specification could not be made.
    if (fs) fmDeleteFileSpec(fs);
}

void DcgArchiveController::cgPrepareWindow()
{
    prepared = cgPrepareArchiveTree();
    if (prepared != 0) cgListenToInforms(INFORM_ARCHIVE_CLOSE, nullptr);
}

int32_t DcgArchiveController::cgListenToInforms(unsigned short inform, void *data)
{
    switch (inform) {
    case INFORM_ARCHIVE_OPEN:
        if (window) {
            window->ciWindowToFront();
            return 0;
        }
        // Assume failure first: only cgPrepareWindow replaces this value. If no window comes
        // about, the open inform returns RC_NO_MEMORY and the application controller leaves the
        // main window visible.
        prepared = RC_NO_MEMORY;
        DcgOperationController::cgListenToInforms(inform, data);
        return prepared;
    // The outcome of a run is told to the user by the run itself, so the sender gets 0 in every
    // case.
    case INFORM_ARCHIVE_RUN: cgPerformArchiveBasedOnTree(); return 0;
    default: return DcgOperationController::cgListenToInforms(inform, data);
    }
}
