// Object data sender: inside an open server transaction it sends one item of the backup engine's transaction
// list: the insert (or attribute update) verb with the object's 97-byte attribute block, then the object's
// contents as Data or ExtendedData verbs, plain or LZW-compressed, paced by Confirm verbs; afterwards it reads
// the object's attributes again to report an object that changed or vanished while it was sent.
#pragma once
#include "common/com/sessrc.h"
#include <cstdint>
#include "common/ba/txnblock.h"
#include "common/fio/fioattr.h"
#include "common/ut/nfdate.h"
#include "common/ut/vruint64.h"

struct Sess_o;
struct fileSpec_t;
struct idObject_t;
struct pmMgmtClass;
struct vrConfirmSettings_t;

// Return codes of the sender besides those of the verbs and the file layer: RC_COMPRESS_START and
// RC_COMPRESS_GREW of common/com/sessrc.h.

// Attribute block of an insert or update verb: the generic header, then the platform attribute block.
constexpr uint32_t SD_ATTR_HDR_LEN = 20;
constexpr uint32_t SD_ATTR_HDR_VERSION = 6;
constexpr uint32_t SD_ATTR_BLOCK_LEN = SD_ATTR_HDR_LEN + ATTRIB_BLOCK_SIZE; // 97

// Data bytes of one data verb: plain verbs, extended verbs, and the largest a test flag may ask for.
constexpr uint32_t SD_DATA_VERB_SIZE = 32764;
constexpr uint32_t SD_EXT_DATA_VERB_SIZE = 65536;
constexpr uint32_t SD_EXT_DATA_VERB_LIMIT = 1048565; // SENDVERBSIZE gives k KiB when that is below this
// Pieces the compressed path reads from the object.
constexpr uint32_t SD_CMP_READ_SIZE = 32764;
constexpr uint32_t SD_EXT_CMP_READ_SIZE = 1048564;
// Longest symbolic-link target sent.
constexpr uint32_t SD_LINK_TARGET_MAX = 1344;

// Allowances added to the size estimate when the item asks for them.
constexpr uint32_t SD_ALLOWANCE_FILE = 102400;
constexpr uint32_t SD_ALLOWANCE_LINK = 1024;

// Statistics record given to the engine callback (code BA_CB_STATS, in the item's place) after every read of
// the object and every data verb sent.
enum : uint32_t { SD_STATS_SENT = 0x10, SD_STATS_READ = 0x12 };
enum : uint8_t { SD_MODE_PLAIN = 1, SD_MODE_READ_FOR_COMPRESSION = 2, SD_MODE_COMPRESSED = 3 };
struct sdStats_t {
    uint32_t kind; // SD_STATS_SENT or SD_STATS_READ
    uint32_t zero;
    vrUint64_t bytes;   // bytes of this verb or this read
    double elapsedUsec; // time the verb's send took; 0 for reads
    uint8_t mode;
};

// The policy-binding part of an attribute record, kept across a fresh read of the object's attributes.
struct sdAttrState_t {
    pmMgmtClass *mcP;
    uint32_t mcId;
    uint32_t cgId;
    nfDate serverDate;
    uint8_t flags; // the include state (top three bits) and bit 0
};
void SaveAttrState(sdAttrState_t *saved, const Attrib *attr);
void RestoreAttrState(Attrib *attr, const sdAttrState_t *saved);

// Writes the 20-byte generic header of the attribute block.
void AttribToNet(uint8_t *out, const Attrib *attr);
// Writes the platform attribute block -> its length (77).
int AttribDepToNetDep(uint8_t *out, const attribPlat_t *plat);

// Sends one item (see the file comment). callback and cbData: the engine's progress callback and its datum;
// without a callback the send goes on as if it had answered 140. confirm: the settings of the transaction list
// (null: no Confirms). compressAlways non-zero keeps compressing when the data grows. ownerLookup names the
// owner's user id. -> 0, the callback's answer other than 140, or a code (152, 153, 154, 155, 157, the verbs'
// and the file layer's). The item's two byte counts are filled; after 153 its attributes are the fresh ones.
int sdSendObj(Sess_o *sess, TxnBlock *item, baCallback_t callback, void *cbData, vrConfirmSettings_t *confirm,
              uint32_t compressAlways, idObject_t *ownerLookup);

// Compression ahead, for one flush of a transaction list: helper threads compress the segments of large
// streams side by side, and the small files the list sends next are read whole and compressed ahead of their
// turn. helpers: threads to start (sdPoolHelpers() gives what the machine can spare) -> nullptr with none,
// when the sender compresses on its own thread as sdSendObj does.
struct sdAhead_t;
sdAhead_t *sdAheadBegin(uint32_t helpers);
void sdAheadEnd(sdAhead_t *ahead);
// The running pass sends items[from] next, then the pending items after it: reads ahead among them.
void sdAheadOffer(sdAhead_t *ahead, Sess_o *sess, TxnBlock *items, int count, int from);
// sdSendObj with compression ahead (ahead may be nullptr). A held stream is used only when the item's record
// is the one it was read with; the attributes are read again after the data either way.
int sdSendObjAhead(Sess_o *sess, TxnBlock *item, baCallback_t callback, void *cbData, vrConfirmSettings_t *confirm,
                   uint32_t compressAlways, idObject_t *ownerLookup, sdAhead_t *ahead);

// Sends a symbolic link's target as one Data verb -> 0, 152 when the link cannot be read, the callback's
// answer other than 140, or the send's code. *bytesSent is the verb's length.
int SendSymData(Sess_o *sess, const char *fileSpace, const char *path, const char *name, baCallback_t callback,
                void *cbData, vrUint64_t *bytesSent);
// Sends a mount point's text the same way; for a name space without mount-point texts nothing is sent (0).
int SendMntData(Sess_o *sess, const char *fileSpace, const char *path, const char *name, baCallback_t callback,
                void *cbData, vrUint64_t *bytesSent, uint32_t nameSpace);
