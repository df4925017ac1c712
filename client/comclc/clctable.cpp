// The vocabulary of vrkc: the command table and the sub-command tables, searched in row order, with the
// options each command accepts and the handler that runs it. A command or sub-command this client does not
// offer yet has no handler; the dispatcher refuses it by name. A new command is one row and one handler.
#include "client/comclc/clbackup.h"
#include "client/comclc/clchand.h"
#include "client/comclc/clcmain.h"
#include "client/comclc/clcparse.h"
#include "client/comclc/cldelset.h"
#include "client/comclc/clquery.h"
#include "client/comclc/clrest.h"
#include "common/ba/hlquery.h"
#include "common/opt/opttable.h"
#include <cstddef>

namespace {

// The list goes into its row as a bare pointer without a length, so the closing 0 is the one mark
// of its end. Add a new option before it; without the 0 a reader would run on past the array.
constexpr uint16_t incrementalOpts[] = {OPT_CHANGINGRETRIES,
                                        OPT_DOMAIN,
                                        OPT_CMD_DIRSONLY,
                                        OPT_CMD_FILESONLY,
                                        OPT_CMD_INCRBYDATE,
                                        OPT_MEMORYEFFICIENTBACKUP,
                                        OPT_SLOWINCREMENTAL,
                                        OPT_SUBDIR,
                                        OPT_TAPEPROMPT,
                                        OPT_CMD_VOLINFORMATION,
                                        0};
// Unlike INCREMENTAL, this command takes no DOMAIN, INCRBYDATE, MEMORYEFFICIENTBACKUP or
// SLOWINCREMENTAL; the other options are the same.
constexpr uint16_t selectiveOpts[] = {
    OPT_CHANGINGRETRIES, OPT_CMD_DIRSONLY, OPT_CMD_FILESONLY, OPT_SUBDIR, OPT_TAPEPROMPT, OPT_CMD_VOLINFORMATION, 0};
// Used by the RESTORE row alone. RESTART has no list of its own, neither in its command row nor in
// its sub-command row, although it ends up in the same restore code.
constexpr uint16_t restoreOpts[] = {OPT_CMD_DIRSONLY,
                                    OPT_CMD_FILESONLY,
                                    OPT_CMD_FROMDATE,
                                    OPT_FROMNODE,
                                    OPT_FROMOWNER,
                                    OPT_CMD_FROMTIME,
                                    OPT_CMD_IFNEWER,
                                    OPT_CMD_INACTIVE,
                                    OPT_CMD_LATEST,
                                    OPT_CMD_PICK,
                                    OPT_CMD_PITDATE,
                                    OPT_CMD_PITTIME,
                                    OPT_CMD_PRESERVEPATH,
                                    OPT_REPLACE,
                                    OPT_SUBDIR,
                                    OPT_TAPEPROMPT,
                                    OPT_CMD_TODATE,
                                    OPT_CMD_TOTIME,
                                    OPT_CMD_VOLINFORMATION,
                                    0};
// ARCHMC and DELETEFILES are accepted here and in no other list of these tables.
constexpr uint16_t archiveOpts[] = {
    OPT_CMD_ARCHMC,    OPT_CHANGINGRETRIES, OPT_CMD_DELETEFILES, OPT_CMD_DESCRIPTION,    OPT_CMD_DIRSONLY,
    OPT_CMD_FILESONLY, OPT_SUBDIR,          OPT_TAPEPROMPT,      OPT_CMD_VOLINFORMATION, 0};
// This is the RESTORE list without INACTIVE, LATEST, PITDATE and PITTIME, plus DESCRIPTION. An
// option meant for both commands has to be added to both lists.
constexpr uint16_t retrieveOpts[] = {OPT_CMD_DESCRIPTION,
                                     OPT_CMD_DIRSONLY,
                                     OPT_CMD_FILESONLY,
                                     OPT_FROMNODE,
                                     OPT_FROMOWNER,
                                     OPT_CMD_FROMDATE,
                                     OPT_CMD_FROMTIME,
                                     OPT_CMD_IFNEWER,
                                     OPT_CMD_PICK,
                                     OPT_CMD_PRESERVEPATH,
                                     OPT_REPLACE,
                                     OPT_SUBDIR,
                                     OPT_TAPEPROMPT,
                                     OPT_CMD_TODATE,
                                     OPT_CMD_TOTIME,
                                     OPT_CMD_VOLINFORMATION,
                                     0};
// The one list with NOPROMPT; the other DELETE rows hold null instead of a list.
constexpr uint16_t deleteArchiveOpts[] = {OPT_CMD_DESCRIPTION, OPT_CMD_PICK, OPT_SUBDIR, OPT_CMD_NOPROMPT, 0};
// Differs from the list for QUERY BACKUP in that it takes DESCRIPTION but neither the PITDATE and
// PITTIME pair nor INACTIVE.
constexpr uint16_t queryArchiveOpts[] = {OPT_CMD_DESCRIPTION,
                                         OPT_CMD_DIRSONLY,
                                         OPT_CMD_FILESONLY,
                                         OPT_CMD_FROMDATE,
                                         OPT_FROMNODE,
                                         OPT_FROMOWNER,
                                         OPT_CMD_FROMTIME,
                                         OPT_SUBDIR,
                                         OPT_CMD_TODATE,
                                         OPT_CMD_TOTIME,
                                         0};
constexpr uint16_t queryBackupOpts[] = {OPT_CMD_DIRSONLY,
                                        OPT_CMD_FILESONLY,
                                        OPT_CMD_FROMDATE,
                                        OPT_FROMNODE,
                                        OPT_FROMOWNER,
                                        OPT_CMD_FROMTIME,
                                        OPT_CMD_PITDATE,
                                        OPT_CMD_PITTIME,
                                        OPT_SUBDIR,
                                        OPT_CMD_TODATE,
                                        OPT_CMD_TOTIME,
                                        OPT_CMD_INACTIVE,
                                        0};
// Shared by the four spellings FILESPACE, FILESYSTEM, DRIVE and VOLUME. The build-time check
// compares handlers and not option lists, so a spelling given another list would go unnoticed.
constexpr uint16_t queryFilespaceOpts[] = {OPT_FROMNODE, 0};
constexpr uint16_t queryMgmtclassOpts[] = {OPT_FROMNODE, OPT_CMD_DETAIL, 0};
constexpr uint16_t queryTracestatusOpts[] = {OPT_CMD_ALL, OPT_CMD_OFF, OPT_CMD_ON, 0};

// HELP and ? both point to this named function. A lambda written in each row would give two
// different function pointers, and the handler check below would stop the build.
int help(vrkcCB_t *) { return Help(1); }
// RESTORE with TODATE: the date window of the restore list's directory queries, for the command's run.
int restore(vrkcCB_t *cb)
{
    // Without TODATE on the command line no window is set, and the restore runs unbounded by this
    // date.
    if (cb->toDateGiven) hlSettoDate(&cb->toDate);
    int rc = VrcRestore(cb->sess);
    // Runs whatever the restore returned, so that the date does not carry over to the next command
    // of a LOOP session or macro. The restore's own code is kept in rc and returned.
    hlResettoDate();
    return rc;
}
// LOOP and QUIT do no work of their own: each just switches the flag in the control block and
// reports success.
int loopOn(vrkcCB_t *cb)
{
    cb->loop = 1;
    return 0;
}
int loopOff(vrkcCB_t *cb)
{
    cb->loop = 0;
    return 0;
}

// Spellings of one id share one handler, so that the first row of the id stands for all of them.
template <typename Row, size_t N> constexpr bool spellingsShareHandler(const Row (&rows)[N])
{
    // Compares each row with the rows before it. In deleteRows, i = 3 (FILESYSTEM) meets the same
    // id at j = 2 (FILESPACE), and the check passes because both hold deleteFilespace. It runs at
    // build time, so the nested loops cost nothing at run time.
    for (size_t i = 0; i < N; ++i)
        for (size_t j = 0; j < i; ++j)
            if (rows[j].id == rows[i].id && rows[j].handler != rows[i].handler) return false;
    return true;
}

// This and the next functions adapt calls to the handler type, which requires the control block
// parameter even where it is not used. DELETE ACCESS and QUERY ACCESS are one function told apart
// by its argument, 1 or 0.
int deleteAccess(vrkcCB_t *) { return PrintAccess(1); }
int deleteFilespace(vrkcCB_t *) { return DeleteFilespace(); }
int setAccess(vrkcCB_t *) { return SetAccess(); }
int queryAccess(vrkcCB_t *) { return PrintAccess(0); }
// Both queries run through QueryBA, and the constant selects which kind of copy is listed.
int queryArchive(vrkcCB_t *) { return QueryBA(CLC_QRY_ARCHIVE); }
int queryBackup(vrkcCB_t *) { return QueryBA(CLC_QRY_BACKUP); }
int queryFilespace(vrkcCB_t *) { return QueryFilespace(); }
int queryMgmtclass(vrkcCB_t *) { return QueryMC(); }
int queryRestore(vrkcCB_t *) { return QueryRE(); }
int querySchedule(vrkcCB_t *) { return QuerySched(); }
int cancelRestore(vrkcCB_t *) { return CancelRestore(); }
// RESTART RESTORE is RESTORE from here on, taking up a restartable restore.
int restartRestore(vrkcCB_t *cb)
{
    // Both fields must be set before VrcRestore is called, as the call itself passes nothing but
    // the session. It goes to VrcRestore directly and not through restore(), so no TODATE window
    // is set on this path.
    cb->restart = 1;
    cb->cmd = CMD_RESTORE;
    return VrcRestore(cb->sess);
}

// The number is the fewest characters that count as an abbreviation. ACCESS and ARCHIVE need two,
// so a lone A matches neither, while AC and AR are distinct. The last four rows are spellings of
// one id, and F finds FILESPACE first.
constexpr clcSubCmdEntry_t deleteRows[] = {
    {"ACCESS", 2, SUB_ACCESS, nullptr, deleteAccess},
    {"ARCHIVE", 2, SUB_ARCHIVE, deleteArchiveOpts, [](vrkcCB_t *cb) { return VrcDeleteArchive(cb->sess); }},
    {"FILESPACE", 1, SUB_FILESPACE, nullptr, deleteFilespace},
    {"FILESYSTEM", 1, SUB_FILESPACE, nullptr, deleteFilespace},
    {"DRIVE", 1, SUB_FILESPACE, nullptr, deleteFilespace},
    {"VOLUME", 1, SUB_FILESPACE, nullptr, deleteFilespace},
};
constexpr clcSubCmdEntry_t setRows[] = {
    {"ACCESS", 1, SUB_ACCESS, nullptr, setAccess},
    {"PASSWORD", 1, SUB_PASSWORD, nullptr, clcSetPassword},
};
// Minimum lengths and row order together settle what a short form means. T is TRACESTATUS because
// TSA asks for all three letters; S matches nothing, since SCHEDULE and SESSION need two; INCLEXCL
// has to be typed in full.
constexpr clcSubCmdEntry_t queryRows[] = {
    {"ACCESS", 2, SUB_ACCESS, nullptr, queryAccess},
    {"ARCHIVE", 2, SUB_ARCHIVE, queryArchiveOpts, queryArchive},
    {"BACKUP", 1, SUB_BACKUP, queryBackupOpts, queryBackup},
    {"FILESPACE", 1, SUB_FILESPACE, queryFilespaceOpts, queryFilespace},
    {"FILESYSTEM", 1, SUB_FILESPACE, queryFilespaceOpts, queryFilespace},
    {"INCLEXCL", 8, SUB_INCLEXCL, nullptr, clcQueryInclExcl},
    {"DRIVE", 1, SUB_FILESPACE, queryFilespaceOpts, queryFilespace},
    {"VOLUME", 1, SUB_FILESPACE, queryFilespaceOpts, queryFilespace},
    {"MGMTCLASS", 1, SUB_MGMTCLASS, queryMgmtclassOpts, queryMgmtclass},
    {"OPTIONS", 1, SUB_OPTIONS, nullptr, clcQueryOptions},
    {"RESTORE", 1, SUB_RESTORE, nullptr, queryRestore},
    {"SCHEDULE", 2, SUB_SCHEDULE, nullptr, querySchedule},
    {"SESSION", 2, SUB_SESSION, nullptr, clcQuerySession},
    {"TSA", 3, SUB_TSA, nullptr, clcQueryTsa},
    {"TRACESTATUS", 1, SUB_TRACESTATUS, queryTracestatusOpts, clcQueryTraceStatus},
};
constexpr clcSubCmdEntry_t cancelRows[] = {{"RESTORE", 1, SUB_RESTORE, nullptr, cancelRestore}};
// Has the same id as the row for CANCEL but another handler. That is allowed, because an id has to
// be unique in meaning within one table only.
constexpr clcSubCmdEntry_t restartRows[] = {{"RESTORE", 1, SUB_RESTORE, nullptr, restartRestore}};

// SCHEDULE runs from the command loop, which checks it first; as a scheduled command it does
// nothing.
constexpr clcCmdEntry_t commandRows[] = {
    {"INCREMENTAL", 1, CMD_INCREMENTAL, incrementalOpts, {}, [](vrkcCB_t *cb) { return VrcIncrBack(cb->sess); }},
    {"SELECTIVE", 1, CMD_SELECTIVE, selectiveOpts, {}, [](vrkcCB_t *cb) { return VrcSelBack(cb->sess); }},
    {"RESTORE", 3, CMD_RESTORE, restoreOpts, {}, restore},
    {"RESTART", 5, CMD_RESTART, nullptr, restartRows, [](vrkcCB_t *) { return VrcRestartTop(); }},
    {"ARCHIVE", 1, CMD_ARCHIVE, archiveOpts, {}, [](vrkcCB_t *cb) { return VrcArchive(cb->sess); }},
    {"RETRIEVE", 3, CMD_RETRIEVE, retrieveOpts, {}, [](vrkcCB_t *cb) { return VrcRetrieve(cb->sess); }},
    {"HELP", 1, CMD_HELP, nullptr, {}, help},
    {"QUERY", 1, CMD_QUERY, nullptr, queryRows, [](vrkcCB_t *) { return VrcQueryTop(); }},
    {"MACRO", 2, CMD_MACRO, nullptr, {}, [](vrkcCB_t *) { return VrcMacro(); }},
    {"?", 1, CMD_HELP, nullptr, {}, help},
    {"QUIT", 3, CMD_QUIT, nullptr, {}, loopOff},
    {"LOOP", 4, CMD_LOOP, nullptr, {}, loopOn},
    {"DELETE", 1, CMD_DELETE, nullptr, deleteRows, [](vrkcCB_t *) { return VrcDeleteTop(); }},
    {"SET", 3, CMD_SET, nullptr, setRows, [](vrkcCB_t *) { return VrcSetTop(); }},
    {"SCHEDULE", 3, CMD_SCHEDULE, nullptr, {}, [](vrkcCB_t *) { return 0; }},
    {"CANCEL", 3, CMD_CANCEL, nullptr, cancelRows, [](vrkcCB_t *) { return VrcCancelTop(); }},
};

// A spelling added with a different handler fails the build here instead of running the wrong
// function later. The CANCEL and RESTART tables have one row each, so there is nothing to compare
// in them.
static_assert(spellingsShareHandler(commandRows));
static_assert(spellingsShareHandler(deleteRows));
static_assert(spellingsShareHandler(setRows));
static_assert(spellingsShareHandler(queryRows));

} // namespace

// A const at namespace scope would be private to this file; the extern declarations in clcparse.h,
// included above, make these spans visible elsewhere. Row order matters to the search: RES and
// REST find RESTORE first, RESTA no longer fits it and reaches RESTART, and SE is SELECTIVE while
// SET is SET.
const std::span<const clcCmdEntry_t> cmdTable{commandRows};
const std::span<const clcSubCmdEntry_t> delsubcmdtab{deleteRows};
const std::span<const clcSubCmdEntry_t> setsubcmdtab{setRows};
const std::span<const clcSubCmdEntry_t> qrysubcmdtab{queryRows};
const std::span<const clcSubCmdEntry_t> cancelsubcmdtab{cancelRows};
const std::span<const clcSubCmdEntry_t> restartsubcmdtab{restartRows};

// Returns the row that names the command: for CMD_HELP that is HELP and not the later ?. The
// pointer refers to a constant table that lives as long as the program, so callers must not free
// it.
const clcCmdEntry_t *clcCommandRow(int32_t id)
{
    for (const clcCmdEntry_t &row : cmdTable)
        if (row.id == id) return &row;
    return nullptr;
}

// Pass the table of the command at hand, because ids repeat between tables. SUB_RESTORE, for
// instance, leads to queryRestore, cancelRestore or restartRestore depending on the table
// searched.
const clcSubCmdEntry_t *clcSubCommandRow(std::span<const clcSubCmdEntry_t> table, int32_t id)
{
    for (const clcSubCmdEntry_t &row : table)
        if (row.id == id) return &row;
    // An id that has no row in this table ends here, so the result needs a null check before its
    // name or handler is used.
    return nullptr;
}
