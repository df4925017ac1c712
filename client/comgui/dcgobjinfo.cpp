// The object information of a node: kind texts by message number, sizes and dates from the node's attribute
// copies, the management class from the session's policy set, and the figures of a file space.
#include "client/comgui/dcgobjinfo.h"
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcgfstree.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dcgsrvtree.h"
#include "client/unx/dguiutil.h"
#include "common/ba/corrctab.h"
#include "common/com/sessobj.h"
#include "common/fio/fioattr.h"
#include "common/fs/corrtab.h"
#include "common/nls/nlmsg.h"
#include "common/pol/polset.h"
#include "common/ut/dates.h"
#include "common/ut/numfmt.h"
#include <cstdio>
#include <cstring>

namespace {

// The two volume messages take inserts: a type text for the kind, a capacity text and a percentage
// for the size. The others are plain texts.
enum : int {
    MSG_KIND_DESCRIPTION = NLMSG(15359),
    MSG_KIND_DIRECTORY = NLMSG(15370),
    MSG_KIND_FILE = NLMSG(15372),
    MSG_KIND_NETWORK = NLMSG(15374),
    MSG_KIND_REMOVABLE = NLMSG(15375),
    MSG_KIND_MACHINE = NLMSG(15376),
    MSG_KIND_LOCAL = NLMSG(15672),
    MSG_VOLUME_SIZE = NLMSG(15678),
    MSG_VOLUME_KIND = NLMSG(15679),
};

// The name and management class members may point straight at this text, so it has to live as long
// as the program.
const char kNone[] = "-";

// A text cut to its field.
template <size_t N> void put(char (&field)[N], const char *text)
{
    // Null becomes "-", but an empty text stays empty. The last byte is kept for the terminator,
    // so the 51-byte kind field holds at most 50 bytes of text.
    if (!text) text = kNone;
    size_t length = strnlen(text, N - 1);
    memcpy(field, text, length);
    field[length] = '\0';
}

// The returned pointer is what gets copied, so a null result shows as "-".
template <size_t N> void putDate(char (&field)[N], const nfDate *date)
{
    char text[40];
    put(field, dateNfDateToString(date, text));
}

// A message with inserts, or the placeholder of a number the repository lacks.
template <size_t N, class... Inserts> void putMessage(char (&field)[N], int number, Inserts... inserts)
{
    // The message is formatted at full length first and only then cut to the field. The
    // placeholder goes through "%s" so that a percent sign in it is not read as a format.
    char text[NL_MSG_MAX];
    if (nlsprintf(text, static_cast<unsigned>(number), inserts...) == 0)
        snprintf(text, sizeof text, "%s", DGuiUtil::ciGetNLSMessage(number));
    put(field, text);
}

// For these operations the backup field comes from the object's server attributes; for the others
// it stays "-".
bool isServerOperation(uint32_t op)
{
    return op == cliFuncRestore || op == cliFuncRetrieve || op == cliFuncArchiveDelete;
}

// Unlike put, this also turns an empty text into "-". It hands back the pointer it was given, so
// the text must outlive the use of the result.
const char *orNone(const char *text) { return text && *text ? text : kNone; }

} // namespace

DcgObjectInformation::DcgObjectInformation(DcgBaseNode *node, void *link, DcgFileSystemTree *tree)
    : operationType(cliFuncNone), name(kNone), path{}, kind{}, size{},
      managementClass(kNone), created{}, modified{}, accessed{}, backup{}
{
    cgFillObjectInfo(node, link, tree);
}

// Every field is reset to "-" first, so each early return below leaves a complete set of texts and
// a second call keeps nothing of the previous node.
void DcgObjectInformation::cgFillObjectInfo(DcgBaseNode *node, void *link, DcgFileSystemTree *tree)
{
    // The policy comes from the application's current session, not from the tree. Without a
    // session or policy only the management class is lost.
    Sess_o *session = gSoup.appState ? gSoup.appState->cgGetCurrentSession() : nullptr;
    PolicyObject *policy = session ? session->sessGetPolicy(session) : nullptr;
    name = kNone;
    managementClass = kNone;
    for (char *field : {path, kind, size, created, modified, accessed, backup}) strcpy(field, kNone);
    operationType = tree ? static_cast<uint32_t>(tree->cgGetOperationType()) : static_cast<uint32_t>(cliFuncNone);
    if (!node) return;
    // The name is not copied: it points at the node's own text and is valid only as long as that
    // is.
    name = orNone(node->name);

    const Attrib *attrib = nullptr;
    const ServerAttrib *serverAttrib = nullptr;
    // The node type decides which cast is valid. Types other than directory and file leave both
    // attribute pointers null and so end at the attribute check below.
    switch (node->type) {
    case nodeVolume: cgFillVolInfo(node, tree); break;
    case nodeDirectory:
    case nodeFile: {
        putMessage(kind, node->type == nodeDirectory ? MSG_KIND_DIRECTORY : MSG_KIND_FILE);
        if (tree && link) {
            tree->cgGetNodeRelevantPath(link, path);
            if (!path[0]) strcpy(path, kNone);
        }
        auto *object = static_cast<DcgObjectNode *>(node);
        attrib = object->attrib;
        serverAttrib = object->serverAttrib;
        break;
    }
    case nodeLocalGroup: putMessage(kind, MSG_KIND_LOCAL); break;
    case nodeRemovableGroup: putMessage(kind, MSG_KIND_REMOVABLE); break;
    case nodeNetworkGroup: putMessage(kind, MSG_KIND_NETWORK); break;
    case nodeMachine: putMessage(kind, MSG_KIND_MACHINE); break;
    case nodeDescription: putMessage(kind, MSG_KIND_DESCRIPTION); break;
    default: break;
    }

    // This stands before the attribute check so that an object with only a server record still
    // gets its date.
    if (serverAttrib && isServerOperation(operationType)) putDate(backup, &serverAttrib->date1);
    if (!attrib) return;
    // A directory keeps "-" as its size.
    if (node->type == nodeFile) {
        char text[64];
        put(size, numFormatUint64ToMegKB(attrib->size, text, 1));
    }
    // One date variable serves all three fields, so each must be turned into text before the next
    // call overwrites it.
    nfDate d;
    fioAttrToNfdate(attrib, &d, ATTR_DATE_MINUS_INF);
    putDate(created, &d);
    fioAttrToNfdate(attrib, &d, ATTR_DATE_MTIME);
    putDate(modified, &d);
    fioAttrToNfdate(attrib, &d, ATTR_DATE_ATIME);
    putDate(accessed, &d);

    if (!policy) return;
    const char *mc = nullptr;
    // In these operations the class number counts only when the binding flag is set. An unbound
    // file shows "-" in a backup tree, while in an archive tree it shows the name of the class
    // found in dflt. Other operations look the number up without testing the flag.
    if (operationType == cliFuncBackup || operationType == cliFuncSelective || operationType == cliFuncArchive) {
        if (attrib->flags & ATTR_FLAG_BINDING) {
            mc = psqGetMCName(policy, attrib->mcId, 0);
        } else if (operationType == cliFuncArchive) {
            const pmMgmtClass *dflt = psqGetMC(policy, "", 0);
            mc = dflt ? dflt->name : nullptr;
        }
    } else {
        mc = psqGetMCName(policy, attrib->mcId, 1);
    }
    managementClass = orNone(mc);
}

// Writes only the fields it has values for and relies on cgFillObjectInfo having set the rest to
// "-".
void DcgObjectInformation::cgFillVolInfo(DcgBaseNode *volume, DcgFileSystemTree *tree)
{
    void *identifier = static_cast<DcgVolumeNode *>(volume)->volumeId;
    if (!tree || !identifier) return;
    // The kind of tree, not its operation, tells what the identifier is: the file-space delete tree is a
    // server tree too.
    if (auto *server = dynamic_cast<DcgServerFileSystemTree *>(tree)) {
        corrSTable_t *table = server->cgGetCorrTable();
        if (!table) return;
        auto *entry = static_cast<_CorrServerInfo *>(identifier);
        putMessage(kind, MSG_VOLUME_KIND, table->ctGetFilespaceType(table, entry));
        nfDate done, none;
        table->ctGetBackCompleteDate(table, entry, &done);
        dateSetMinusInfinite(&none);
        // A completion date equal to minus infinity is not shown, and the field keeps its "-".
        if (dateCmp(&done, &none) != 0) putDate(backup, &done);
        return;
    }
    auto *entry = static_cast<_CorrCInfo *>(identifier);
    putMessage(kind, MSG_VOLUME_KIND, entry->type ? entry->type : "");
    // Only a volume of a tree that is not a server tree gets here, so a server file space keeps
    // "-" as its size.
    char capacity[64];
    putMessage(size, MSG_VOLUME_SIZE, numFormatUint64ToMegKB(entry->fsCapacity, capacity, 1),
               static_cast<unsigned>(entry->fsPercntUsed));
}
