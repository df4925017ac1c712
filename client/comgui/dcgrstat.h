// The statistics of one restore or retrieve run of the window client: the receiving end of the restore
// engine's callback. It counts objects and bytes, keeps the timings (without the time spent in its own
// prompts), remembers the failed objects, asks the user when an object exists, access is denied, a volume
// must be mounted or a restart is impossible, logs failures and the final figures to the server, and hands a
// snapshot with the mask of what changed to the progress window through the activity controller. Its reply
// tells the engine to continue, skip, replace, retry or stop.
#pragma once
#include "client/comgui/dcgstats.h"
#include "common/ut/vrktypes.h"
#include "common/ut/vruint64.h"
#include <cstdint>

class DcgBaseController;
struct corrSTable_t;
struct rCallBackData;
struct Sess_o;

// Which status text the snapshot holds.
enum : int32_t { RST_NONE = 0, RST_RESTORING = 1, RST_AFTER_WAIT = 2, RST_WAITING_FILES = 4, RST_REOPENING = 5 };

class DcgRestoreStats : public DcgRunStats<DcgRestoreStatus> {
public:
    corrSTable_t *fsTable; // the server's file spaces for the prompts' server paths; may be null
    double callbackTime;   // microseconds spent inside this object's handlers
    vrBool_t waitFlag;
    int32_t lastCode;
    vrBool_t diskFullReported;
    vrBool_t existsSeen;

    // kind: 5 restore, 6 retrieve. flag is not used.
    DcgRestoreStats(DcgBaseController *owner, Sess_o *session, cliFuncState_t kind, vrBool_t flag,
                    corrSTable_t *fsTable);

    // Clears the figures of a run; a positive message becomes the status text.
    virtual void cgInitRestoreStatus(int message);
    void cgFinalStats() override;
    // Asks only while an object's data arrives -> 159 when the user confirmed, else 0. prompt is the options'
    // prompt choice, which picks the question's text.
    int cgHandleSkipButton(char *name, vrBool_t prompt) override;

    // The engine's callback; user is the statistics object.
    static int cgRestStatusCallbackInterface(int code, rCallBackData *data, void *user, int rc, vrUint64_t bytes,
                                             double microseconds, int kind);
    int cgRestStatusCallbackRoutine(int code, rCallBackData *data, int rc, vrUint64_t bytes, double microseconds,
                                    int kind);
    // Lists one failure -> 1, or 0 when the list cannot be made (the failure stays counted).
    int cgAddToFailedList(rCallBackData *data, int rc);

private:
    void takeNames(const rCallBackData *data);
    // A failure of the kinds that count, list and log one object.
    int failure(rCallBackData *data, int rc, int listed, uint16_t event, bool processed, unsigned mask);
    int existsPrompt(rCallBackData *data, int variant);
    int cgMsgFileExists(rCallBackData *data);
    int cgMsgAccessDenied(rCallBackData *data, int rc);
    int cgMsgWait(rCallBackData *data);
    int cgMsgWakeup(vrUint64_t bytes, double microseconds, int kind);
    int cgMsgReopen(int code, rCallBackData *data);
};
