// The model behind the preferences notebook: the client's options read from the two option files into an
// options object of its own and turned into one plain record of preferences, each with its edit limits and a
// mask byte saying whether it may be changed and into which file it goes; a save writes every changed
// preference back as an option line into the user option file or into the current server's stanza of the
// system option file. The running program's options are not touched: saved preferences take effect at the
// next start.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include "client/comgui/optfile.h"
#include "common/opt/opttable.h"
#include "common/ut/vrktypes.h"

struct optError;
struct clientOptions;

// Bits of a preference's mask byte above the option's source flags.
enum : uint8_t {
    OPTPREF_USER_FILE = 32,   // may be written, into the user option file
    OPTPREF_SYSTEM_FILE = 64, // may be written, into the system option file
    OPTPREF_WRITABLE = OPTPREF_USER_FILE | OPTPREF_SYSTEM_FILE
};

// A flag, or a choice by index.
struct optFlagGroup {
    int32_t value;
    uint8_t mask;
};
struct optIntGroup {
    int32_t value;
    int32_t minimum;
    int32_t maximum;
    uint8_t mask;
};
struct optShortGroup {
    int16_t value;
    int16_t minimum;
    int16_t maximum;
    uint8_t mask;
};
struct optUshortGroup {
    uint16_t value;
    uint16_t minimum;
    uint16_t maximum;
    uint8_t mask;
};
// A text: the buffer holds the option's whole value; the editor takes at most size - 1 characters.
template <size_t Buffer> struct optTextGroup {
    char value[Buffer];
    int32_t size;
    uint8_t mask;
};

struct optLogFrame {
    char pathFileName[OPTFILE_PATH_SIZE];
    int32_t pathFileNameSize;
    uint8_t pathFileNameMask;
    int32_t pruned;
    uint16_t retentionDays;
    uint16_t retentionMin;
    uint16_t retentionMax;
    int32_t save; // the pruned entries are saved rather than deleted
    uint8_t retentionMask;
};

// Values of the choices.
enum : int32_t { REPLACE_RADIO_PROMPT = 0, REPLACE_RADIO_NO = 1, REPLACE_RADIO_YES = 2 };
enum : int32_t { SCHEDULE_RADIO_POLLING = 0, SCHEDULE_RADIO_PROMPTED = 1 };

struct optCommonGuiData {
    char serverName[65]; // the server whose stanza is in use
    optTextGroup<65> nodeName;
    optTextGroup<1280> bookReader;
    optFlagGroup promptBeforeMount;
    optIntGroup kBytesPerTrans;
    optLogFrame errorLogFrame;
    optFlagGroup compress;
    optFlagGroup continueCompress;
    optFlagGroup memoryEfficient;
    optIntGroup retryFile;
    optFlagGroup replaceRadio;
    int32_t replaceReadOnlyFiles; // REPLACE's mask is replaceRadio's
    optFlagGroup scheduleMode;
    optShortGroup queryHours;
    optTextGroup<65> tcpClientAddress;
    optIntGroup tcpClientPort;
    optShortGroup retryPeriod;
    optShortGroup maxCmdRetries;
    optTextGroup<1280> postScheduleCmd;
    optTextGroup<1280> preScheduleCmd;
    optLogFrame scheduleLogFrame;
    int32_t methodAvailable[OPT_COMM_END]; // one flag per row of the communication-method table
    optFlagGroup protocol;                 // a row index of that table
    optUshortGroup restartDuration;
    optUshortGroup restartInterval;
    optFlagGroup useLargeBuffers;
    optIntGroup tcpBufferSize;
    optFlagGroup tcpNoDelay;
    optIntGroup tcpPort;
    optTextGroup<65> tcpServerAddress;
    optIntGroup tcpWindowSize;
    optIntGroup cpicBufferSize;
    optTextGroup<9> cpicModeName;
    optTextGroup<9> cpicSymbolicDest;
    optTextGroup<65> cpicTpName;
    optTextGroup<18> cpicPartnerLuName;
    optFlagGroup language; // a row of the language table
    optFlagGroup dateFormat;
    optFlagGroup timeFormat;
    optFlagGroup numberFormat;
};

// Ties a preference's mask byte (its offset in the record) to its option id.
struct optOffsetEntry {
    size_t maskOffset;
    uint16_t optionId;
};
// Ended by a row with id 0.
extern const optOffsetEntry optOffsetTable[];

// Why the last save failed.
enum optSaveFailure_t : int32_t {
    OPTSAVE_OK = 0,
    OPTSAVE_LINE_REJECTED = 1, // an option line was not accepted (no file was written)
    OPTSAVE_NOT_WRITABLE = 2,  // a file that a changed preference goes into cannot be updated
    OPTSAVE_WRITE_FAILED = 3   // replacing a file failed; it is unchanged
};

class optionCommonClass {
public:
    optionUserFileClass *userFileP;
    optionSystemFileClass *systemFileP; // null without the system file
    optionObject *optObjectP;           // owned
    optCommonGuiData savedGuiData;      // as last read from the files or last written to them
    vrBool_t useSystemFile;
    // The last save's failure: its kind, the option file concerned (empty for a rejected line), the line that
    // was not accepted and the errno of a failed write.
    optSaveFailure_t failure;
    char failedPath[OPTFILE_PATH_SIZE];
    char failedLine[2048];
    int failedErrno;

    // The options argument is not kept: the class reads the files into an options object of its own.
    optionCommonClass(vrBool_t useSystemFile, optionObject *options);
    ~optionCommonClass();
    optionCommonClass(const optionCommonClass &) = delete;
    optionCommonClass &operator=(const optionCommonClass &) = delete;

    // Reads the option files afresh -> their values, or null with the error record filled.
    clientOptions *getClientOptions(optError *error);
    // Reads the files and derives the preferences -> a new record (vrkMalloc, the caller frees it) whose masks
    // say what can be written, or null.
    optCommonGuiData *getCommonGuiData(optError *error);
    int deriveGuiData(clientOptions *values, optCommonGuiData *data);
    int getBitMasks(optCommonGuiData *data);
    // Writes every preference that differs from savedGuiData -> 1 when every line was set and every file
    // concerned was written, else 0 with the failure noted; a failed save keeps savedGuiData as it was, so
    // that the next save tries the same lines again.
    int setCommonGuiData(optCommonGuiData *data);
    // Routes one option line by the preference's mask -> 1 (also for a read-only preference, which writes
    // nothing) or the file's result.
    int setOptionString(optCommonGuiData *data, unsigned char mask, const char *line);
    int setGuiString(optCommonGuiData *data, const char *keyword, const char *text, char *saved, unsigned char mask,
                     int size, vrBool_t quoted);
    void printCommonGuiData(FILE *stream, optCommonGuiData *data);
    void printLogFrame(FILE *stream, optLogFrame *frame);

private:
    bool userTouched;
    bool systemTouched;
    int saveLines(optCommonGuiData *data);
};
