// The preferences model: one table of the preferences in the order a save writes them, each with its option,
// its group in the record, its kind and limits; deriving the record from the options read, the mask bytes,
// and saving the changed preferences as option lines into the two option files.
#include "client/comgui/optcommon.h"
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include "common/mem/vrkmem.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"

namespace {

// Offset of a member within optCommonGuiData. Nested names such as nodeName.mask work too, so the
// same macro serves the group offsets in kPrefs and the mask offsets in optOffsetTable.
#define GROUP(member) offsetof(optCommonGuiData, member)

// The kind of a row decides both the type its offset is cast to and the way the value is written.
// It has to agree with the declared type of the group, because nothing checks the cast in groupAt.
enum class Kind : uint8_t {
    Text,          // setGuiString
    YesNo,         // optFlagGroup
    Int,           // optIntGroup
    Short,         // optShortGroup
    Ushort,        // optUshortGroup
    LogName,       // the path of an optLogFrame
    LogRetention,  // the retention of an optLogFrame
    CompressAlways // YesNo, written only while compression is on
};

// These bits are combined in PrefRow::flags. KILOBYTES, TRIM_BLANKS and FLAG_IS_ONE act while the
// record is derived from the options; QUOTED and NOT_EMPTY act when a text row is saved. Log names
// are quoted and kept from being emptied by their own branch of saveRow.
enum : uint8_t {
    QUOTED = 1,      // a text written in quotes
    NOT_EMPTY = 2,   // an emptied text is not written
    KILOBYTES = 4,   // the option holds bytes, the preference kilobytes
    TRIM_BLANKS = 8, // the option pads the text with blanks
    FLAG_IS_ONE = 16 // the flag is 1 only for the option value 1
};

// One preference. The choices with their own vocabulary (REPLACE, the schedule block, COMMMETHOD, LANGUAGE and
// the three formats) are written by saveChoices between the rows named for them.
struct PrefRow {
    uint16_t optionId;
    Kind kind;
    // For the two log kinds this is the offset of the whole optLogFrame, so the name row and the
    // retention row of one log carry the same offset.
    size_t group; // offset of the group (or log frame) in optCommonGuiData
    uint8_t flags;
    int32_t minimum; // numbers
    // Numbers are not clamped to this range here; deriveGuiData copies both limits into the record
    // beside the value. For a text it becomes the size member, which is separate from the length
    // of the character array.
    int32_t maximum; // numbers; for texts the editor's size
};

// In the order a save writes them. TCPNODELAY has no keyword in this system's option table: its preference
// is shown read-only (its mask stays 0) and never written.
constexpr PrefRow kPrefs[] = {
    {OPT_NODENAME, Kind::Text, GROUP(nodeName), 0, 0, 65},
    {OPT_TAPEPROMPT, Kind::YesNo, GROUP(promptBeforeMount), FLAG_IS_ONE, 0, 0},
    {OPT_BOOKS, Kind::Text, GROUP(bookReader), QUOTED, 0, 1280},
    {OPT_TXNBYTELIMIT, Kind::Int, GROUP(kBytesPerTrans), KILOBYTES, 300, 2097152},
    {OPT_ERRORLOGNAME, Kind::LogName, GROUP(errorLogFrame), QUOTED | NOT_EMPTY, 0, 1280},
    {OPT_ERRORLOGRETENTION, Kind::LogRetention, GROUP(errorLogFrame), 0, 0, 9999},
    {OPT_COMPRESSION, Kind::YesNo, GROUP(compress), 0, 0, 0},
    {OPT_COMPRESSALWAYS, Kind::CompressAlways, GROUP(continueCompress), 0, 0, 0},
    {OPT_MEMORYEFFICIENTBACKUP, Kind::YesNo, GROUP(memoryEfficient), 0, 0, 0},
    {OPT_CHANGINGRETRIES, Kind::Int, GROUP(retryFile), 0, 0, 4},
    // REPLACE and the schedule block (SCHEDMODE, QUERYSCHEDPERIOD, TCPCLIENTADDRESS, TCPCLIENTPORT) here.
    {OPT_RETRYPERIOD, Kind::Short, GROUP(retryPeriod), 0, 1, 9999},
    {OPT_MAXCMDRETRIES, Kind::Short, GROUP(maxCmdRetries), 0, 0, 9999},
    {OPT_POSTSCHEDULECMD, Kind::Text, GROUP(postScheduleCmd), QUOTED, 0, 1280},
    {OPT_PRESCHEDULECMD, Kind::Text, GROUP(preScheduleCmd), QUOTED, 0, 1280},
    {OPT_SCHEDLOGNAME, Kind::LogName, GROUP(scheduleLogFrame), QUOTED | NOT_EMPTY, 0, 1280},
    {OPT_SCHEDLOGRETENTION, Kind::LogRetention, GROUP(scheduleLogFrame), 0, 0, 9999},
    // COMMMETHOD here.
    {OPT_COMMRESTARTDURATION, Kind::Ushort, GROUP(restartDuration), 0, 0, 9999},
    {OPT_COMMRESTARTINTERVAL, Kind::Ushort, GROUP(restartInterval), 0, 0, 65535},
    {OPT_LARGECOMMBUFFERS, Kind::YesNo, GROUP(useLargeBuffers), 0, 0, 0},
    {OPT_TCPBUFFSIZE, Kind::Int, GROUP(tcpBufferSize), KILOBYTES, 1, 512},
    {OPT_TCPPORT, Kind::Int, GROUP(tcpPort), 0, 1000, 32767},
    {OPT_TCPSERVERADDRESS, Kind::Text, GROUP(tcpServerAddress), NOT_EMPTY, 0, 64},
    {OPT_TCPWINDOWSIZE, Kind::Int, GROUP(tcpWindowSize), KILOBYTES, 1, 2048},
    {OPT_CPICBUFFERSIZE, Kind::Int, GROUP(cpicBufferSize), KILOBYTES, 1, 31},
    {OPT_CPICMODENAME, Kind::Text, GROUP(cpicModeName), NOT_EMPTY, 0, 7},
    {OPT_SYMBOLICDESTINATION, Kind::Text, GROUP(cpicSymbolicDest), NOT_EMPTY | TRIM_BLANKS, 0, 8},
    {OPT_TPNAME, Kind::Text, GROUP(cpicTpName), 0, 0, 64},
    {OPT_PARTNERLUNAME, Kind::Text, GROUP(cpicPartnerLuName), QUOTED | NOT_EMPTY, 0, 17},
    // LANGUAGE, DATEFORMAT, TIMEFORMAT and NUMBERFORMAT after the last row.
};

// The groups share their leading value member's place; the text groups differ only in their buffer.
struct TextView {
    // The pointers lead into the record the view was made from, so a write through them changes
    // that record, and the view must not outlive it.
    char *value;
    // Full length of the character array, used to bound copies. The editor's limit is kept
    // separately behind size.
    size_t buffer;
    int32_t *size;
    uint8_t *mask;
};

// Takes the group by reference because the view keeps addresses of its members; N supplies the
// array length that a plain pointer would lose.
template <size_t N> TextView viewOf(optTextGroup<N> &g) { return {g.value, N, &g.size, &g.mask}; }

// Text groups are templates over their buffer length, so no single cast fits them all and the
// offset is compared group by group. An offset not listed ends up at cpicPartnerLuName, so a new
// text row in kPrefs needs its own line here.
TextView textAt(optCommonGuiData *d, size_t group)
{
    if (group == GROUP(nodeName)) return viewOf(d->nodeName);
    if (group == GROUP(bookReader)) return viewOf(d->bookReader);
    if (group == GROUP(tcpClientAddress)) return viewOf(d->tcpClientAddress);
    if (group == GROUP(postScheduleCmd)) return viewOf(d->postScheduleCmd);
    if (group == GROUP(preScheduleCmd)) return viewOf(d->preScheduleCmd);
    if (group == GROUP(tcpServerAddress)) return viewOf(d->tcpServerAddress);
    if (group == GROUP(cpicModeName)) return viewOf(d->cpicModeName);
    if (group == GROUP(cpicSymbolicDest)) return viewOf(d->cpicSymbolicDest);
    if (group == GROUP(cpicTpName)) return viewOf(d->cpicTpName);
    return viewOf(d->cpicPartnerLuName);
}

// T must be the real type of the member at that offset. Callers pick it from the row's Kind: Int
// goes with optIntGroup, Short with optShortGroup, Ushort with optUshortGroup.
template <typename T> T &groupAt(optCommonGuiData *d, size_t group)
{
    return *reinterpret_cast<T *>(reinterpret_cast<char *>(d) + group);
}

// The option's value field through its row of the option table.
const void *optionField(clientOptions *values, uint16_t id, const optionTableEntry **rowOut = nullptr)
{
    // An id without a row in the option table gives null here. optionNumber turns that into 0 and
    // copyText turns it into an empty text, so such a preference is shown blank instead of
    // stopping the derivation.
    const optionTableEntry *row = optFindTableEntry(id);
    if (rowOut) *rowOut = row;
    return row ? optFieldP(values, row) : nullptr;
}

// Reads the field with the width and sign its table row declares and widens it to 64 bits, so a
// large unsigned value stays positive. A missing row and any other value type both give 0.
int64_t optionNumber(clientOptions *values, uint16_t id)
{
    const optionTableEntry *row;
    const void *field = optionField(values, id, &row);
    if (!field) return 0;
    switch (row->valueType) {
    case vrInt16Type: return *static_cast<const int16_t *>(field);
    case vrUint16Type: return *static_cast<const uint16_t *>(field);
    case vrInt32Type: return *static_cast<const int32_t *>(field);
    case vrUint32Type:
    case vrBoolType: return *static_cast<const uint32_t *>(field);
    default: return 0;
    }
}

// Kilobytes of a byte count, rounded up: the option layer stores TCPBUFFSIZE 512 as 524287 bytes and caps
// TXNBYTELIMIT 2097152 one byte short of 2 GB, and both must come back as the number the file holds.
int32_t kilobytes(int64_t bytes) { return static_cast<int32_t>((bytes + 1023) / 1024); }

// A null source is replaced by an empty text, so option fields that were not found can be passed
// straight in. The length of the target goes along to bound the copy.
void copyText(char *to, size_t buffer, const char *from) { utCopyText({to, buffer}, from ? from : ""); }

// A retention of 10000 days stands for a log that is not pruned: it gives pruned 0 and 0 days.
// With 30 days and disposition 'S' the frame holds pruned 1, 30 days and save 1. The masks are
// left for getBitMasks.
void deriveLogFrame(optLogFrame *frame, const char *path, uint16_t days, uint32_t disposition)
{
    copyText(frame->pathFileName, sizeof frame->pathFileName, path);
    frame->pathFileNameSize = sizeof frame->pathFileName;
    frame->pruned = days == 10000 ? 0 : 1;
    frame->retentionDays = days == 10000 ? 0 : days;
    frame->retentionMin = 0;
    frame->retentionMax = 9999;
    frame->save = disposition == 'S' ? 1 : 0;
}

// Three members together form one retention option, so a change in any of them means the whole
// line is written again. The path is compared separately, as it belongs to another option.
bool logFrameRetentionDiffers(const optLogFrame &a, const optLogFrame &b)
{
    return a.pruned != b.pruned || a.retentionDays != b.retentionDays || a.save != b.save;
}

// The keyword of an option id, as the shared keyword table spells it in full.
const char *keywordOf(optionObject *object, uint16_t id)
{
    // The result is never null, since callers hand it to %s and to std::string, and neither
    // accepts a null pointer.
    const char *keyword = object ? optSTGetKeyWord(object->shTabP, id) : nullptr;
    return keyword ? keyword : "";
}

// The index of the language-table row with that id; "ameng" for any other.
const char *languageToken(int32_t index)
{
    // The table ends with a row whose id is OPT_LANG_END; that row is not compared itself.
    for (const optLangEntry *e = optLangTable; e->id != OPT_LANG_END; ++e)
        if (static_cast<int32_t>(e->id) == index) return e->token;
    return "ameng";
}

// Option values count from 1, the preference's choices from 0. With a count of 5, value 3 becomes
// index 2, while 0 and 6 both become index 0.
int32_t formatIndex(int64_t value, int32_t count) { return value >= 1 && value <= count ? value - 1 : 0; }
// The inverse of formatIndex: index 2 becomes 3 again, and an index outside the choices becomes 1.
// Both calls for one format must use the same count.
int32_t formatValue(int32_t index, int32_t count) { return index >= 0 && index < count ? index + 1 : 1; }

// The environment word the options object was made for.
uint32_t environmentOf(optionObject *object)
{
    // This default is what a caller gets when there is no options object.
    uint32_t environment = ENV_THIS_PLATFORM;
    if (object) optGetEnvironmentType(object, &environment);
    return environment;
}

// Counts the rows before the end marker and does not go beyond OPT_COMM_END rows even if no marker
// is met. Reading, saving and printing all use this count, so they agree on which indexes are
// valid.
uint32_t commMethodRows()
{
    uint32_t n = 0;
    while (n < OPT_COMM_END && optCommMethodTable[n].index != OPT_COMM_END) ++n;
    return n;
}

// Joins two controls into one option word. The read-only choice matters only together with YES:
// radio YES with readOnly 1 gives ALL, while radio NO gives NO whatever readOnly holds. Any other
// radio value gives PROMPT.
const char *replaceWord(int32_t radio, int32_t readOnly)
{
    switch (radio) {
    case REPLACE_RADIO_NO: return "NO";
    case REPLACE_RADIO_YES: return readOnly == 1 ? "ALL" : "YES";
    default: return "PROMPT";
    }
}

} // namespace

// Says where the mask byte of each option lies, up to the row with option id 0. getBitMasks and
// getCommonGuiData reach the masks only through this table. A preference missing from it keeps the
// zero mask of the cleared record, and setOptionString then accepts its lines without writing
// them, so a new preference needs a row here as well as its way of being saved.
const optOffsetEntry optOffsetTable[] = {
    {GROUP(nodeName.mask), OPT_NODENAME},
    {GROUP(bookReader.mask), OPT_BOOKS},
    {GROUP(promptBeforeMount.mask), OPT_TAPEPROMPT},
    {GROUP(kBytesPerTrans.mask), OPT_TXNBYTELIMIT},
    {GROUP(errorLogFrame.pathFileNameMask), OPT_ERRORLOGNAME},
    {GROUP(errorLogFrame.retentionMask), OPT_ERRORLOGRETENTION},
    {GROUP(compress.mask), OPT_COMPRESSION},
    {GROUP(continueCompress.mask), OPT_COMPRESSALWAYS},
    {GROUP(memoryEfficient.mask), OPT_MEMORYEFFICIENTBACKUP},
    {GROUP(retryFile.mask), OPT_CHANGINGRETRIES},
    {GROUP(replaceRadio.mask), OPT_REPLACE},
    {GROUP(scheduleMode.mask), OPT_SCHEDMODE},
    {GROUP(queryHours.mask), OPT_QUERYSCHEDPERIOD},
    {GROUP(tcpClientAddress.mask), OPT_TCPCLIENTADDRESS},
    {GROUP(tcpClientPort.mask), OPT_TCPCLIENTPORT},
    {GROUP(retryPeriod.mask), OPT_RETRYPERIOD},
    {GROUP(maxCmdRetries.mask), OPT_MAXCMDRETRIES},
    {GROUP(postScheduleCmd.mask), OPT_POSTSCHEDULECMD},
    {GROUP(preScheduleCmd.mask), OPT_PRESCHEDULECMD},
    {GROUP(scheduleLogFrame.pathFileNameMask), OPT_SCHEDLOGNAME},
    {GROUP(scheduleLogFrame.retentionMask), OPT_SCHEDLOGRETENTION},
    {GROUP(protocol.mask), OPT_COMMMETHOD},
    {GROUP(restartDuration.mask), OPT_COMMRESTARTDURATION},
    {GROUP(restartInterval.mask), OPT_COMMRESTARTINTERVAL},
    {GROUP(useLargeBuffers.mask), OPT_LARGECOMMBUFFERS},
    {GROUP(tcpBufferSize.mask), OPT_TCPBUFFSIZE},
    {GROUP(tcpPort.mask), OPT_TCPPORT},
    {GROUP(tcpServerAddress.mask), OPT_TCPSERVERADDRESS},
    {GROUP(tcpWindowSize.mask), OPT_TCPWINDOWSIZE},
    {GROUP(cpicBufferSize.mask), OPT_CPICBUFFERSIZE},
    {GROUP(cpicModeName.mask), OPT_CPICMODENAME},
    {GROUP(cpicSymbolicDest.mask), OPT_SYMBOLICDESTINATION},
    {GROUP(cpicTpName.mask), OPT_TPNAME},
    {GROUP(cpicPartnerLuName.mask), OPT_PARTNERLUNAME},
    {GROUP(language.mask), OPT_LANGUAGE},
    {GROUP(dateFormat.mask), OPT_DATEFORMAT},
    {GROUP(timeFormat.mask), OPT_TIMEFORMAT},
    {GROUP(numberFormat.mask), OPT_NUMBERFORMAT},
    {0, 0},
};

// The options object passed in is ignored; the class makes one of its own, so reading the options
// again for the preferences works on separate values. Failed allocations are not reported here.
// They leave null pointers, which the other methods test before they work.
optionCommonClass::optionCommonClass(vrBool_t useSystem, optionObject *)
    : userFileP(nullptr), systemFileP(nullptr), optObjectP(nullptr), savedGuiData{}, useSystemFile(useSystem),
      failure(OPTSAVE_OK), failedPath{}, failedLine{}, failedErrno(0), userTouched(false), systemTouched(false)
{
    // Must come before the file objects, because both receive this pointer.
    optObjectP = new_optionObject(CLIENT_BACKUP, nullptr);
    if (optObjectP) optObjectP->optSetClientTypeAny(optObjectP);
    userFileP = new (std::nothrow) optionUserFileClass(optObjectP);
    if (useSystemFile == bTrue) systemFileP = new (std::nothrow) optionSystemFileClass(optObjectP);
}

optionCommonClass::~optionCommonClass()
{
    // The file objects let go of their streams before the options object they use goes.
    delete userFileP;
    delete systemFileP;
    if (optObjectP) optObjectP->delete_optionObject(optObjectP);
}

// Reads all options afresh and returns the values of the class's own options object, or null with
// the details left in error. With two files the user file is processed first and the system file
// only if that succeeded; with one file a single combined pass does the work.
clientOptions *optionCommonClass::getClientOptions(optError *error)
{
    if (!optObjectP || !userFileP || !error) return nullptr;
    // Both file objects let go of what they hold from an earlier use before the option reader goes
    // through the files.
    userFileP->unGetFile();
    if (systemFileP) systemFileP->unGetFile();
    optObjectP->optEnvVarInit(optObjectP);
    char path[OPTFILE_PATH_SIZE] = "";
    int rc;
    if (useSystemFile == bTrue) {
        rc = optObjectP->optProcessOptions(optObjectP, OPT_SOURCE_USER, path, OPT_SRC_LOCAL2, error);
        if (rc == 0) {
            // The second pass starts with a reset error and an empty path, so what the caller
            // finds afterwards belongs to the system file and not to the user file.
            error->optErrorReset(error);
            path[0] = '\0';
            rc = optObjectP->optProcessOptions(optObjectP, OPT_SOURCE_SYSTEM, path, OPT_SRC_LOCAL2, error);
        }
    } else {
        rc = optObjectP->optProcessOptions(optObjectP, OPT_SOURCE_COMBINED, path, OPT_SRC_LOCAL2, error);
    }
    if (rc != 0) {
        TRACE(TR_CONFIG, "optionCommonClass::getClientOptions(): rc %d in %s line %u\n", rc, error->fileName,
              error->lineNumber);
        return nullptr;
    }
    return optObjectP->optGetOptionP(optObjectP);
}

// Builds the whole record in four steps: the rows of kPrefs, the two log frames, the choices with
// their own vocabulary, and finally the masks. Returns 0 for a null argument, otherwise the result
// of getBitMasks.
int optionCommonClass::deriveGuiData(clientOptions *values, optCommonGuiData *data)
{
    if (!values || !data) return 0;
    // Clearing first matters beyond tidiness: protocol keeps index 0 if no method matches,
    // replaceReadOnlyFiles keeps 0 unless REPLACE says otherwise, and tcpNoDelay keeps its zero
    // mask.
    memset(data, 0, sizeof *data);
    copyText(data->serverName, sizeof data->serverName, values->serverName);
    // A generic lambda, because the three number groups differ only in the type of their members;
    // each number is cast to the type of its own group. A value outside the limits is stored as it
    // is.
    auto limits = [](auto &group, int64_t value, const PrefRow &row) {
        using Value = decltype(group.value);
        group.value = static_cast<Value>(value);
        group.minimum = static_cast<Value>(row.minimum);
        group.maximum = static_cast<Value>(row.maximum);
    };
    for (const PrefRow &row : kPrefs) {
        switch (row.kind) {
        case Kind::Text: {
            TextView text = textAt(data, row.group);
            copyText(text.value, text.buffer, static_cast<const char *>(optionField(values, row.optionId)));
            // Works backwards from the end, so only trailing blanks go: "ABC     " becomes "ABC",
            // and a text of blanks alone becomes empty. Blanks inside the text stay.
            if (row.flags & TRIM_BLANKS)
                for (size_t n = strlen(text.value); n > 0 && text.value[n - 1] == ' '; --n) text.value[n - 1] = '\0';
            *text.size = row.maximum;
            break;
        }
        case Kind::YesNo:
        case Kind::CompressAlways: {
            int64_t v = optionNumber(values, row.optionId);
            // With FLAG_IS_ONE any value other than 1 is shown as off. Without it the option's
            // number is kept unchanged, and a save later writes YES only for 1.
            groupAt<optFlagGroup>(data, row.group).value = (row.flags & FLAG_IS_ONE) ? (v == 1 ? 1 : 0) : int32_t(v);
            break;
        }
        case Kind::Int: {
            int64_t v = optionNumber(values, row.optionId);
            limits(groupAt<optIntGroup>(data, row.group), (row.flags & KILOBYTES) ? kilobytes(v) : v, row);
            break;
        }
        case Kind::Short:
            limits(groupAt<optShortGroup>(data, row.group), optionNumber(values, row.optionId), row);
            break;
        case Kind::Ushort:
            limits(groupAt<optUshortGroup>(data, row.group), optionNumber(values, row.optionId), row);
            break;
        case Kind::LogName:
        // A log frame is fed by two rows but built in one go, so the rows are skipped here and
        // both frames are filled after the loop.
        case Kind::LogRetention: break; // below
        }
    }
    deriveLogFrame(&data->errorLogFrame, values->error_log, values->errorLogRetDays, values->errorLogDisposition);
    deriveLogFrame(&data->scheduleLogFrame, values->schedLogName, values->schedLogRetDays, values->schedLogDisposition);

    // Option value 4 becomes two controls, the YES radio and the read-only choice. replaceWord
    // joins them into ALL again, so the two places have to change together.
    switch (values->replace) {
    case 2: data->replaceRadio.value = REPLACE_RADIO_YES; break;
    case 3: data->replaceRadio.value = REPLACE_RADIO_NO; break;
    case 4:
        data->replaceRadio.value = REPLACE_RADIO_YES;
        data->replaceReadOnlyFiles = 1;
        break;
    default: data->replaceRadio.value = REPLACE_RADIO_PROMPT; break;
    }
    data->scheduleMode.value = values->schedMode == 2 ? SCHEDULE_RADIO_PROMPTED : SCHEDULE_RADIO_POLLING;
    // The last member is the mask. Zero is enough at this point, since getBitMasks fills it at the
    // end.
    data->queryHours = {values->querySchedPeriod, 1, 9999, 0};
    copyText(data->tcpClientAddress.value, sizeof data->tcpClientAddress.value, values->tcpClientAddr);
    data->tcpClientAddress.size = 65;
    data->tcpClientPort = {values->tcpClientPortNum, 1000, 32767, 0};
    data->tcpNoDelay.value = values->tcpDelay == 1 ? 1 : 0;

    uint32_t environment = environmentOf(optObjectP);
    uint32_t rows = commMethodRows();
    // The preference stores the row index in optCommMethodTable, not the method's own number,
    // because availability, printing and the keyword written by a save all go by that index.
    for (uint32_t i = 0; i < rows; ++i) {
        data->methodAvailable[i] = (optCommMethodTable[i].environment & environment) ? 1 : 0;
        if (static_cast<int32_t>(optCommMethodTable[i].method) == values->commMethod)
            data->protocol.value = static_cast<int32_t>(i);
    }

    char abbreviation[sizeof values->langAbbrev];
    copyText(abbreviation, sizeof abbreviation, values->langAbbrev);
    // Language 0 is what remains if the conversion does not store a result.
    uint32_t language = 0;
    optLangAbbrev2Radio(abbreviation, &language, 1);
    data->language.value = static_cast<int32_t>(language);
    data->dateFormat.value = formatIndex(values->date_format, 5);
    data->timeFormat.value = formatIndex(values->time_format, 4);
    data->numberFormat.value = formatIndex(values->number_format, 6);
    // Has to come last: the braced assignments above set whole groups, mask included, and would
    // wipe masks computed earlier.
    return getBitMasks(data);
}

// Recomputes each mask listed in optOffsetTable from nothing: first what the options object
// records about the option's source, then a bit for the file a changed line goes to, and last the
// removal of the write bits where the option cannot be written. Returns 0 only for null data.
int optionCommonClass::getBitMasks(optCommonGuiData *data)
{
    if (!data) return 0;
    uint32_t environment = environmentOf(optObjectP);
    for (const optOffsetEntry *e = optOffsetTable; e->optionId != 0; ++e) {
        uint8_t &mask = *(reinterpret_cast<uint8_t *>(data) + e->maskOffset);
        mask = 0;
        if (optObjectP) optGetSourceEntry(optObjectP, e->optionId, &mask);
        const optionTableEntry *row = optFindTableEntry(e->optionId);
        // With a single file every option goes to the user file. With two files the option table
        // decides: an option valid in the user file goes there, and the rest go to the system
        // file.
        if (useSystemFile != bTrue) mask |= OPTPREF_USER_FILE;
        else if (row && (row->validMode & VALID_USER)) mask |= OPTPREF_USER_FILE;
        else mask |= OPTPREF_SYSTEM_FILE;
        // An option counts for this platform if its row is marked for any environment or shares a
        // bit with the current one. The test for a missing row comes first so that row is not
        // dereferenced when null.
        bool platform = !row || row->environment == ENV_ANY || (row->environment & environment) != 0;
        uint32_t forced = 0;
        if (optionObjectP) optIsOptServerForced(optionObjectP, e->optionId, &forced);
        if (!row || !platform || forced) mask &= static_cast<uint8_t>(~OPTPREF_WRITABLE);
    }
    return 1;
}

// Returns a separate copy for the dialog to edit, allocated with VRK_MALLOC and left to the
// caller, while savedGuiData stays behind as the state a save compares with. If the options cannot
// be read, savedGuiData is not touched and null is returned.
optCommonGuiData *optionCommonClass::getCommonGuiData(optError *error)
{
    if (!error || !userFileP || (useSystemFile == bTrue && !systemFileP)) return nullptr;
    clientOptions *values = getClientOptions(error);
    if (!values || !deriveGuiData(values, &savedGuiData)) return nullptr;
    auto *copy = static_cast<optCommonGuiData *>(VRK_MALLOC(sizeof(optCommonGuiData)));
    if (!copy) return nullptr;
    memcpy(copy, &savedGuiData, sizeof *copy);
    // Works on the copy alone. A save takes its masks from the record handed to it, so this is
    // enough to keep lines away from a file that cannot be updated.
    auto clearBits = [copy](uint8_t bits) {
        for (const optOffsetEntry *e = optOffsetTable; e->optionId != 0; ++e)
            *(reinterpret_cast<uint8_t *>(copy) + e->maskOffset) &= static_cast<uint8_t>(~bits);
    };
    if (systemFileP) {
        // Opening for update is only a trial of whether the file can be written, and the file is
        // released straight afterwards. setCommonGuiData opens it again when it really saves.
        if (!systemFileP->getFile("r+")) clearBits(OPTPREF_SYSTEM_FILE);
        systemFileP->unGetFile();
    }
    // With two files only the preferences of the user file become read-only, and those of the
    // system file stay editable. With one file there is no other place to write, so the whole
    // writable mask goes.
    if (!userFileP->getFile("r+")) clearBits(systemFileP ? uint8_t(OPTPREF_USER_FILE) : uint8_t(OPTPREF_WRITABLE));
    userFileP->unGetFile();
    return copy;
}

// Sends one finished option line to the file its mask names and notes that this file was touched,
// which later decides whether it is written out. For the system file the server name of the record
// goes along. Returns 0 when the line is rejected, after keeping its text for the message.
int optionCommonClass::setOptionString(optCommonGuiData *data, unsigned char mask, const char *line)
{
    if (!line || !data || !userFileP || (useSystemFile == bTrue && !systemFileP)) return 0;
    // A mask without a bit for either file leaves this at 1. The line is then dropped without an
    // error, so one read-only preference does not stop the save of the others.
    int rc = 1;
    if (useSystemFile == bTrue) {
        // With two files the user file wins if a mask carries both bits, so a line goes to one
        // file only.
        if (mask & OPTPREF_USER_FILE) {
            rc = userFileP->setOptionString(line);
            userTouched = true;
        } else if (mask & OPTPREF_SYSTEM_FILE) {
            rc = systemFileP->setOptionString(data->serverName, line);
            systemTouched = true;
        }
    } else if (mask & OPTPREF_WRITABLE) {
        rc = userFileP->setOptionString(line);
        userTouched = true;
    }
    if (!rc) {
        failure = OPTSAVE_LINE_REJECTED;
        utCopyText(failedLine, line);
    }
    return rc;
}

// Writes a text preference if it differs from its saved value, and brings the saved value up to
// date once the line is accepted. An unchanged text returns 1 without a line.
int optionCommonClass::setGuiString(optCommonGuiData *data, const char *keyword, const char *text, char *saved,
                                    unsigned char mask, int size, vrBool_t quoted)
{
    if (!text || !saved || !keyword) return 0;
    if (strcmp(text, saved) == 0) return 1;
    // A text holding double quotes goes in single quotes, which the option reader takes as well.
    char quote = strchr(text, '"') ? '\'' : '"';
    // A std::string is used because keyword, text and quotes have no common upper length here. An
    // emptied text that is quoted gives the keyword followed by two double quotes.
    std::string line = std::string(keyword) + " ";
    if (quoted == bTrue) line += quote + std::string(text) + quote;
    else line += text;
    if (!setOptionString(data, mask, line.c_str())) return 0;
    // Here size is the buffer length of saved, not the length of text. With 0 or less the saved
    // value stays, and the text counts as changed again at the next call.
    if (size > 0) utCopyText({saved, static_cast<size_t>(size)}, text);
    return 1;
}

// Compares the edited record with savedGuiData and hands on a line for each difference, stopping
// at the first line that is rejected. savedGuiData is brought up to date preference by preference
// on the way; after a failure setCommonGuiData puts it back.
int optionCommonClass::saveLines(optCommonGuiData *data)
{
    optCommonGuiData &saved = savedGuiData;
    // Shared by the lambdas below: each formats its line here, and route sends whatever the buffer
    // holds, so route must directly follow the formatting.
    char line[2048];
    auto route = [&](uint8_t mask) { return setOptionString(data, mask, line) != 0; };
    auto keyword = [&](uint16_t id) { return keywordOf(optObjectP, id); };
    auto yesNo = [&](uint16_t id, optFlagGroup &now, optFlagGroup &before) {
        if (now.value == before.value) return true;
        snprintf(line, sizeof line, "%s %s", keyword(id), now.value == 1 ? "YES" : "NO");
        if (!route(now.mask)) return false;
        before.value = now.value;
        return true;
    };
    // Leaves the saved value alone, unlike numberGroup. saveSchedule uses it directly because it
    // updates its saved values together at the end.
    auto number = [&](uint16_t id, int32_t now, int32_t before, uint8_t mask) {
        if (now == before) return true;
        snprintf(line, sizeof line, "%s %d", keyword(id), now);
        return route(mask);
    };
    // The groups hold 16-bit or 32-bit numbers, signed or unsigned; all of them fit the int32_t
    // parameters, so one lambda serves the three kinds.
    auto numberGroup = [&](uint16_t id, auto &now, auto &before) {
        if (!number(id, now.value, before.value, now.mask)) return false;
        before.value = now.value;
        return true;
    };

    auto saveRow = [&](const PrefRow &row) -> bool {
        switch (row.kind) {
        case Kind::Text: {
            TextView now = textAt(data, row.group), before = textAt(&saved, row.group);
            // The old line stays in the file and the saved value stays too, so the emptied text
            // still differs at the next save and is skipped again.
            if ((row.flags & NOT_EMPTY) && !now.value[0]) return true;
            return setGuiString(data, keyword(row.optionId), now.value, before.value, *now.mask,
                                static_cast<int>(before.buffer), (row.flags & QUOTED) ? bTrue : bFalse) != 0;
        }
        case Kind::YesNo:
            return yesNo(row.optionId, groupAt<optFlagGroup>(data, row.group),
                         groupAt<optFlagGroup>(&saved, row.group));
        case Kind::CompressAlways:
            // Tests the saved flag, which the COMPRESSION row has just updated, so that row must
            // stand before this one in kPrefs. If compression is switched off in the same save, a
            // change made here is not written and still counts as changed later.
            if (saved.compress.value != 1) return true;
            return yesNo(row.optionId, groupAt<optFlagGroup>(data, row.group),
                         groupAt<optFlagGroup>(&saved, row.group));
        case Kind::Int:
            return numberGroup(row.optionId, groupAt<optIntGroup>(data, row.group),
                               groupAt<optIntGroup>(&saved, row.group));
        case Kind::Short:
            return numberGroup(row.optionId, groupAt<optShortGroup>(data, row.group),
                               groupAt<optShortGroup>(&saved, row.group));
        case Kind::Ushort:
            return numberGroup(row.optionId, groupAt<optUshortGroup>(data, row.group),
                               groupAt<optUshortGroup>(&saved, row.group));
        case Kind::LogName: {
            auto &now = groupAt<optLogFrame>(data, row.group);
            auto &before = groupAt<optLogFrame>(&saved, row.group);
            if (!now.pathFileName[0]) return true;
            return setGuiString(data, keyword(row.optionId), now.pathFileName, before.pathFileName,
                                now.pathFileNameMask, sizeof before.pathFileName, bTrue) != 0;
        }
        case Kind::LogRetention: {
            auto &now = groupAt<optLogFrame>(data, row.group);
            auto &before = groupAt<optLogFrame>(&saved, row.group);
            if (!logFrameRetentionDiffers(now, before)) return true;
            // The three forms for a log: the keyword with N when it is not pruned, with "30 S"
            // when 30 days are kept and save is set, and with "30" otherwise. Pruning is tested
            // first because the number of days means nothing without it.
            if (!now.pruned) snprintf(line, sizeof line, "%s N", keyword(row.optionId));
            else if (now.save) snprintf(line, sizeof line, "%s %d S", keyword(row.optionId), now.retentionDays);
            else snprintf(line, sizeof line, "%s %d", keyword(row.optionId), now.retentionDays);
            if (!route(now.retentionMask)) return false;
            before.pruned = now.pruned;
            before.retentionDays = now.retentionDays;
            before.save = now.save;
            return true;
        }
        }
        return true;
    };

    auto saveReplace = [&]() {
        // Both members are compared because they share one option word: with the radio left on
        // YES, setting the read-only choice alone changes the line from YES to ALL.
        if (data->replaceRadio.value == saved.replaceRadio.value &&
            data->replaceReadOnlyFiles == saved.replaceReadOnlyFiles)
            return true;
        snprintf(line, sizeof line, "%s %s", keyword(OPT_REPLACE),
                 replaceWord(data->replaceRadio.value, data->replaceReadOnlyFiles));
        if (!route(data->replaceRadio.mask)) return false;
        saved.replaceRadio.value = data->replaceRadio.value;
        saved.replaceReadOnlyFiles = data->replaceReadOnlyFiles;
        return true;
    };
    auto saveSchedule = [&]() {
        bool prompted = data->scheduleMode.value == SCHEDULE_RADIO_PROMPTED;
        if (data->scheduleMode.value == saved.scheduleMode.value && data->queryHours.value == saved.queryHours.value &&
            !data->tcpClientAddress.value[0] && data->tcpClientPort.value == saved.tcpClientPort.value)
            return true;
        // Each mode has companion options of its own: polling writes the query period, prompted
        // mode the client address and port. The companions of the mode not chosen get no line.
        if (!prompted) {
            if (!number(OPT_QUERYSCHEDPERIOD, data->queryHours.value, saved.queryHours.value, data->queryHours.mask))
                return false;
        } else {
            if (data->tcpClientAddress.value[0]) {
                snprintf(line, sizeof line, "%s %s", keyword(OPT_TCPCLIENTADDRESS), data->tcpClientAddress.value);
                if (!route(data->tcpClientAddress.mask)) return false;
            }
            if (!number(OPT_TCPCLIENTPORT, data->tcpClientPort.value, saved.tcpClientPort.value,
                        data->tcpClientPort.mask))
                return false;
        }
        // Comes after the companion options and without a comparison of its own, so the mode is
        // written even if only the period or the port changed.
        snprintf(line, sizeof line, "%s %s", keyword(OPT_SCHEDMODE), prompted ? "PROMPTED" : "POLLING");
        if (!route(data->scheduleMode.mask)) return false;
        saved.scheduleMode.value = data->scheduleMode.value;
        saved.queryHours.value = data->queryHours.value;
        copyText(saved.tcpClientAddress.value, sizeof saved.tcpClientAddress.value, data->tcpClientAddress.value);
        saved.tcpClientPort.value = data->tcpClientPort.value;
        return true;
    };
    auto saveCommMethod = [&]() {
        if (data->protocol.value == saved.protocol.value) return true;
        uint32_t rows = commMethodRows();
        // The index is checked against the same row count that deriveGuiData used before it
        // selects a keyword. An index outside the table falls back to TCPIP.
        const char *word = data->protocol.value >= 0 && static_cast<uint32_t>(data->protocol.value) < rows
                               ? optCommMethodTable[data->protocol.value].keyword
                               : "TCPIP";
        snprintf(line, sizeof line, "%s %s", keyword(OPT_COMMMETHOD), word);
        if (!route(data->protocol.mask)) return false;
        saved.protocol.value = data->protocol.value;
        return true;
    };
    auto saveNational = [&]() {
        if (data->language.value != saved.language.value) {
            snprintf(line, sizeof line, "%s %s", keyword(OPT_LANGUAGE), languageToken(data->language.value));
            if (!route(data->language.mask)) return false;
            saved.language.value = data->language.value;
        }
        struct Format {
            uint16_t id;
            // References, so that storing into before in the loop below changes savedGuiData
            // itself and not a copy. The counts must match those given to formatIndex in
            // deriveGuiData.
            optFlagGroup &now, &before;
            int32_t count;
        } formats[] = {{OPT_DATEFORMAT, data->dateFormat, saved.dateFormat, 5},
                       {OPT_TIMEFORMAT, data->timeFormat, saved.timeFormat, 4},
                       {OPT_NUMBERFORMAT, data->numberFormat, saved.numberFormat, 6}};
        for (Format &f : formats) {
            if (f.now.value == f.before.value) continue;
            // Writes the number counted from 1: index 2 of the date format gives 3.
            snprintf(line, sizeof line, "%s %d", keyword(f.id), formatValue(f.now.value, f.count));
            if (!route(f.now.mask)) return false;
            f.before.value = f.now.value;
        }
        return true;
    };

    for (const PrefRow &row : kPrefs) {
        if (!saveRow(row)) return 0;
        // The choices without a row of their own hang on the id of the row before them. Removing
        // that row from kPrefs, or moving it, would also drop or move their lines.
        if (row.optionId == OPT_CHANGINGRETRIES && (!saveReplace() || !saveSchedule())) return 0;
        if (row.optionId == OPT_SCHEDLOGRETENTION && !saveCommMethod()) return 0;
    }
    return saveNational() ? 1 : 0;
}

// Saves in three stages: load both files, put the changed lines into them through saveLines, then
// write out each file that was touched. On failure it returns 0, and for a rejected line or a file
// that cannot be written, the reason and the place are kept in the failure members.
int optionCommonClass::setCommonGuiData(optCommonGuiData *data)
{
    if (!userFileP || !data || (useSystemFile == bTrue && !systemFileP)) return 0;
    failure = OPTSAVE_OK;
    failedPath[0] = failedLine[0] = '\0';
    failedErrno = 0;
    userTouched = systemTouched = false;

    // Each save reloads the files, so lines that another program changed meanwhile survive. A file that
    // cannot be updated is still read, but never written.
    bool userUpdate = userFileP->getFile("r+") != 0;
    if (!userUpdate) userFileP->getFile("r");
    bool systemUpdate = false;
    if (systemFileP) {
        systemUpdate = systemFileP->getFile("r+") != 0;
        if (!systemUpdate) systemFileP->getFile("r");
    }

    // A failed save leaves savedGuiData as it was, so that the preferences it did not write still count as
    // changed at the next save.
    auto *before = new (std::nothrow) optCommonGuiData(savedGuiData);
    if (!before) return 0;
    // Shared exit for failures once the backup copy exists. The file name is fetched before the
    // files are released, and the backup is put back before it is deleted. Each path deletes it
    // once, either here or after success.
    auto fail = [&](optSaveFailure_t why, optionFileClass *file, int err) {
        failure = why;
        if (file) file->getPathFileName(failedPath);
        failedErrno = err;
        savedGuiData = *before;
        delete before;
        userFileP->unGetFile();
        if (systemFileP) systemFileP->unGetFile();
        return 0;
    };

    // Neither setFile has been called at this point, so one rejected line also holds back the
    // lines accepted before it. No file is named; the text of the line is in failedLine.
    if (!saveLines(data)) return fail(OPTSAVE_LINE_REJECTED, nullptr, 0);
    // Both files are checked before either is written, so a system file that cannot be updated
    // stops the save while the user file is still unchanged. No system call has failed here, so
    // EACCES is supplied as the error number.
    if (userTouched && !userUpdate) return fail(OPTSAVE_NOT_WRITABLE, userFileP, EACCES);
    if (systemTouched && !systemUpdate) return fail(OPTSAVE_NOT_WRITABLE, systemFileP, EACCES);
    // Only a file that received a line is replaced; one left as it was is not rewritten.
    if (userTouched && !userFileP->setFile()) return fail(OPTSAVE_WRITE_FAILED, userFileP, userFileP->writeErrno);
    // By now the user file may already have been replaced. savedGuiData goes back all the same, so
    // the next save writes those preferences again with the same values.
    if (systemTouched && !systemFileP->setFile())
        return fail(OPTSAVE_WRITE_FAILED, systemFileP, systemFileP->writeErrno);
    // Reaching this line keeps the updated savedGuiData, which becomes the state the next save
    // compares with.
    delete before;
    userFileP->unGetFile();
    if (systemFileP) systemFileP->unGetFile();
    return 1;
}

void optionCommonClass::printLogFrame(FILE *stream, optLogFrame *frame)
{
    if (!stream || !frame) return;
    fprintf(stream, "    path            '%s' (size %d, mask 0x%02x)\n", frame->pathFileName, frame->pathFileNameSize,
            frame->pathFileNameMask);
    fprintf(stream, "    pruned          %d, %u days (%u to %u), save %d (mask 0x%02x)\n", frame->pruned,
            frame->retentionDays, frame->retentionMin, frame->retentionMax, frame->save, frame->retentionMask);
}

// Prints the record by topic rather than in the order of kPrefs, with the mask of nearly every
// preference in hexadecimal, so that it can be seen why one is read-only or which file it goes to.
// It changes nothing, and a null stream or record prints nothing.
void optionCommonClass::printCommonGuiData(FILE *stream, optCommonGuiData *d)
{
    if (!stream || !d) return;
    auto text = [&](const char *name, TextView t) {
        fprintf(stream, "  %-20s '%s' (size %d, mask 0x%02x)\n", name, t.value, *t.size, *t.mask);
    };
    auto flag = [&](const char *name, const optFlagGroup &g) {
        fprintf(stream, "  %-20s %d (mask 0x%02x)\n", name, g.value, g.mask);
    };
    // The parameters are long so that signed and unsigned groups of 16 or 32 bits can be passed
    // without a version for each.
    auto range = [&](const char *name, long value, long minimum, long maximum, uint8_t mask) {
        fprintf(stream, "  %-20s %ld (%ld to %ld, mask 0x%02x)\n", name, value, minimum, maximum, mask);
    };
    fprintf(stream, "General (server %s)\n", d->serverName);
    text("nodeName", viewOf(d->nodeName));
    text("bookReader", viewOf(d->bookReader));
    flag("promptBeforeMount", d->promptBeforeMount);
    range("kBytesPerTrans", d->kBytesPerTrans.value, d->kBytesPerTrans.minimum, d->kBytesPerTrans.maximum,
          d->kBytesPerTrans.mask);
    fprintf(stream, "  errorLogFrame\n");
    printLogFrame(stream, &d->errorLogFrame);
    fprintf(stream, "Scheduler\n");
    flag("scheduleMode", d->scheduleMode);
    range("queryHours", d->queryHours.value, d->queryHours.minimum, d->queryHours.maximum, d->queryHours.mask);
    text("tcpClientAddress", viewOf(d->tcpClientAddress));
    range("tcpClientPort", d->tcpClientPort.value, d->tcpClientPort.minimum, d->tcpClientPort.maximum,
          d->tcpClientPort.mask);
    range("retryPeriod", d->retryPeriod.value, d->retryPeriod.minimum, d->retryPeriod.maximum, d->retryPeriod.mask);
    range("maxCmdRetries", d->maxCmdRetries.value, d->maxCmdRetries.minimum, d->maxCmdRetries.maximum,
          d->maxCmdRetries.mask);
    text("postScheduleCmd", viewOf(d->postScheduleCmd));
    text("preScheduleCmd", viewOf(d->preScheduleCmd));
    fprintf(stream, "  scheduleLogFrame\n");
    printLogFrame(stream, &d->scheduleLogFrame);
    fprintf(stream, "Backup\n");
    flag("compress", d->compress);
    flag("continueCompress", d->continueCompress);
    flag("memoryEfficient", d->memoryEfficient);
    range("retryFile", d->retryFile.value, d->retryFile.minimum, d->retryFile.maximum, d->retryFile.mask);
    fprintf(stream, "Communication\n");
    // Lists the methods by the same index that protocol holds, so the number printed for protocol
    // below can be counted off in this list, starting from 0.
    for (uint32_t i = 0; i < commMethodRows(); ++i)
        fprintf(stream, "  method %-13s %d\n", optCommMethodTable[i].keyword, d->methodAvailable[i]);
    flag("protocol", d->protocol);
    range("restartDuration", d->restartDuration.value, d->restartDuration.minimum, d->restartDuration.maximum,
          d->restartDuration.mask);
    range("restartInterval", d->restartInterval.value, d->restartInterval.minimum, d->restartInterval.maximum,
          d->restartInterval.mask);
    flag("useLargeBuffers", d->useLargeBuffers);
    range("tcpBufferSize", d->tcpBufferSize.value, d->tcpBufferSize.minimum, d->tcpBufferSize.maximum,
          d->tcpBufferSize.mask);
    // The mask prints as 0x00 for a derived record, since this preference has no row in
    // optOffsetTable.
    flag("tcpNoDelay", d->tcpNoDelay);
    range("tcpPort", d->tcpPort.value, d->tcpPort.minimum, d->tcpPort.maximum, d->tcpPort.mask);
    text("tcpServerAddress", viewOf(d->tcpServerAddress));
    range("tcpWindowSize", d->tcpWindowSize.value, d->tcpWindowSize.minimum, d->tcpWindowSize.maximum,
          d->tcpWindowSize.mask);
    range("cpicBufferSize", d->cpicBufferSize.value, d->cpicBufferSize.minimum, d->cpicBufferSize.maximum,
          d->cpicBufferSize.mask);
    text("cpicModeName", viewOf(d->cpicModeName));
    text("cpicSymbolicDest", viewOf(d->cpicSymbolicDest));
    text("cpicTpName", viewOf(d->cpicTpName));
    text("cpicPartnerLuName", viewOf(d->cpicPartnerLuName));
    fprintf(stream, "Restore\n");
    flag("replaceRadio", d->replaceRadio);
    fprintf(stream, "  %-20s %d\n", "replaceReadOnlyFiles", d->replaceReadOnlyFiles);
    fprintf(stream, "National language\n");
    flag("language", d->language);
    flag("dateFormat", d->dateFormat);
    flag("timeFormat", d->timeFormat);
    flag("numberFormat", d->numberFormat);
}
