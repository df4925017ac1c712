// The option records of the window client's operations: what a selection window edits and its controller
// reads back when the run starts. The backup and archive options, the restore and retrieve options with
// the destination, the mapping of the replace choices and of the destination's structure choices onto the
// engine's values, and the row that describes one restartable restore session in the restartable-sessions
// prompt.
#pragma once
#include "client/comgui/dcgtree.h"
#include "common/nls/nlmsg.h"
#include "common/ut/nfdate.h"
#include "common/ut/vrktypes.h"
#include <cstdint>

struct LinkedList_t;

// One row of the backup window's backup-type menu: its text and the engine's backup kind.
struct DcgBackupTypeRow {
    uint32_t messageNumber;
    uint32_t backType;
};

// Bits of DcgBaOptions::forcedMask: the choices the user may not change.
enum : uint32_t {
    BAOPT_COMPRESSION_FIXED = 0x1,
    BAOPT_COMPRESSALWAYS_FORCED = 0x2,
    BAOPT_MEMORYEFFICIENT_FORCED = 0x4,
    BAOPT_SKIPNTPERMISSIONS_FORCED = 0x8,
    BAOPT_SKIPNTSECURITYCRC_FORCED = 0x10,
};

constexpr unsigned DCG_BACKUP_TYPES = 3;
// Incremental, incremental by date, selective.
inline constexpr DcgBackupTypeRow dcgBackupTypes[DCG_BACKUP_TYPES] = {
    {NLMSG(15004), 0}, {NLMSG(15005), 1}, {NLMSG(15006), 2}};

struct DcgBaOptions {
    uint32_t forcedMask;
    uint32_t compression;
    uint32_t compressAlways;
    uint32_t memoryEfficient;
    uint8_t chosenType; // the row of backupTypes the user chose
    DcgBackupTypeRow backupTypes[DCG_BACKUP_TYPES];
    uint32_t skipNtPermissions;
    uint32_t skipNtSecurityCrc;
};

// Bits of DcgArOptions::lockedFlags.
enum : uint32_t { AROPT_COMPRESSION_LOCKED = 1, AROPT_COMPRESSALWAYS_LOCKED = 2 };

// Declared the same in the server trees and the option records, so that both headers can be included.
#ifndef DCG_DESCRIPTION_SIZE_DEFINED
#define DCG_DESCRIPTION_SIZE_DEFINED
constexpr unsigned DCG_DESCRIPTION_SIZE = 256;
#endif

// Copies share the two lists and the pool, which the archive controller owns.
struct DcgArOptions {
    uint32_t lockedFlags;
    uint32_t compression;
    uint32_t compressAlways;
    uint32_t deleteFiles; // each archived file goes from the disk once its transaction committed
    char description[DCG_DESCRIPTION_SIZE];
    LinkedList_t *descriptions; // the generated default first, then the server's in the order received
    int32_t descriptionPool;
    uint32_t overrideMC; // bind to the class of mcChoice
    uint16_t mcChoice;   // line of mcMenu
    LinkedList_t *mcMenu;
    uint32_t descriptionQuery; // the server can list archive descriptions
};

// Bits of DcgRestOptions::forcedMask.
enum : uint32_t {
    RESTOPT_SKIPNTPERMISSIONS_FORCED = 0x8,
    RESTOPT_SKIPNTSECURITYCRC_FORCED = 0x10,
    RESTOPT_REPLACE_FORCED = 0x200,
    RESTOPT_IFNEWER_FORCED = 0x400,
};

// Restore and retrieve; flags are 0 or 1, and exactly one of the three object choices is 1 after the
// options dialog.
struct DcgRestOptions {
    cliFuncState_t operation; // 5 restore, 6 retrieve
    uint32_t forcedMask;
    uint32_t filesOnly;
    uint32_t directoriesOnly;
    uint32_t filesAndDirectories;
    uint32_t replace;
    uint32_t prompt;
    uint32_t replaceReadOnly;
    uint32_t ifNewer;
    uint32_t skipPermissions;
    uint32_t skipSecurityChecksum;
};

constexpr unsigned DCG_DESTINATION_SIZE = 1024;

struct DcgRestoreDestOptions {
    cliFuncState_t operation;
    uint32_t originalLocation;
    char destinationPath[DCG_DESTINATION_SIZE]; // "/" at least once the destination dialog has run
    uint32_t completePath;
    uint32_t subtree;
    uint32_t noStructure;
    uint32_t noBase;
};

// The engine's preserve-path modes.
enum : unsigned char { PRESERVE_NONE = 0, PRESERVE_SUBTREE = 1, PRESERVE_COMPLETE = 2, PRESERVE_NOBASE = 3 };

// One restartable restore session as the restartable-sessions prompt lists it.
struct DcgRestartChoice {
    uint32_t sessionIndex; // position in the restart list
    char *owner;
    uint32_t replaceText;   // message by the session's REPLACE value
    uint32_t structureText; // message by its preserve-path mode
    uint32_t subdirText;    // message by its subdirectories flag
    char *source;
    char *destination; // may be empty
    nfDate startDate;
};

class DRestoreUtil {
public:
    // The engine's replace value (1 prompt, 2 yes, 3 no, 4 all) and replace rule of the options.
    static void cgMapReplaceOption(const DcgRestOptions *options, unsigned char &replace, char &rule);
    // The preserve-path mode of the destination's structure choice; the base may be left out only when
    // canUseNoBase (exactly one directory is selected), else the subtree is kept.
    static unsigned char cgPreservePathMode(const DcgRestoreDestOptions *destination, vrBool_t canUseNoBase);
    // The three texts of a restart row by the session's REPLACE value (1-4), preserve-path mode (0-3) and
    // subdirectories flag; a value out of range gives 0 (no text).
    static void cgRestartTexts(unsigned replace, unsigned mode, vrBool_t subdirectories, DcgRestartChoice *row);
};
