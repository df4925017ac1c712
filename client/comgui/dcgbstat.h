// The statistics of one backup, archive or archive-delete run of the window client: the receiving end of the
// backup engine's callback. It keeps the run's figures in a snapshot, collects the failed objects, answers the
// engine (continue, stop, skip the object, the media-mount reply), hands a copy of the snapshot with the mask
// of what changed to the progress window through the activity controller after every change, deletes the
// local copy of an archived object once the server committed it when the run asks for that, and at the end
// writes the final figures to the server's event log and teaches them to the transfer-time estimate.
#pragma once
#include "client/comgui/dcgstats.h"
#include "common/ut/vrktypes.h"
#include <cstdint>

class DcgBaseController;
struct Sess_o;
struct TxnBlock;

// Which status text the snapshot holds.
enum : int32_t { BST_NONE = 0, BST_SENDING = 1, BST_WAITING = 2, BST_INSPECTING = 3, BST_REOPENING = 4 };

class DcgBackupStats : public DcgRunStats<DcgBackupStatus> {
public:
    uint32_t lastRefreshCount; // inspected count at the last name refresh
    int32_t waiting;           // the engine reported a media wait
    int32_t mountAnswer;       // the last reply of the media mount prompt
    uint16_t lastCode;
    TxnBlock *lastRecord;    // valid only during its callback
    uint32_t lastRecordKind; // the first word of the last record (an item's kind, a timer record's kind)

    // operation: 2 backup, 3 archive, 4 archive delete. flag is not used.
    DcgBackupStats(DcgBaseController *owner, Sess_o *session, cliFuncState_t operation, vrBool_t flag);

    virtual void cgInitBackupStatus();
    void cgFinalStats() override;
    // Asks only while the data of an object flows -> 159 when the user confirmed, else 0; prompt is not used.
    int cgHandleSkipButton(char *name, vrBool_t prompt) override;

    // The engine's callback with the statistics object as its datum.
    static int cgBackStatusCallbackInterface(int code, TxnBlock *item, void *data);
    int cgBackStatusCallbackRoutine(unsigned short code, TxnBlock *item);

private:
    // The status text of state (message) sent with the fields of mask, and the pending events processed.
    int sendText(int32_t state, unsigned message, unsigned mask);
    int cgMsgStart(TxnBlock *item);
    int cgMsgCommitted(TxnBlock *item);
    int cgMsgFailed(TxnBlock *item);
    int cgMsgTimer(TxnBlock *item);
    int cgMsgProcessed(TxnBlock *item);
    int cgMsgWait(TxnBlock *item);
    int cgMsgReopen(unsigned short code, TxnBlock *item);
    int cgMsgStatus(TxnBlock *item);
    void takeNames(const TxnBlock *item);
    void logFinal(uint8_t flags);
};
