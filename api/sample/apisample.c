/* A small application of the programming interface: it signs on, registers a file space of its own, backs up
 * two objects (a small one and one of 70,000 bytes, compressed when the server asks for it) and archives one of
 * 1,500 bytes (too small to compress), finds them again with an archive query, an active-backup query and a
 * backup query by version state, gets the backups' data back in pieces of a small buffer, and gets a byte range
 * of the archive copy. It checks every byte it gets against what it sent and ends with status 0 only when all of
 * it came back; against a server without partial retrieve it says so and leaves the byte range out. It may be
 * run again: each run's backups replace the active versions of the last, and its archive copy joins those of
 * the earlier runs, of which it takes the newest.
 *
 *     apisample NODE PASSWORD
 *
 * The option files are found as for every application: VRKI_DIR, VRKI_CONFIG and VRKI_LOG. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "vrkapi.h"

#define FILESPACE "/sample"
#define BIG_SIZE 70000u
#define ARCH_SIZE 1500u
#define PIECE 1000u
#define RANGE_OFFSET 100u
#define RANGE_LENGTH 50u

static vrkHandle handle;
static int failures;

/* The bytes of the large object: long runs that compress well, and a stretch that does not. */
static void fillBig(char *data)
{
    unsigned i, seed = 12345u;
    for (i = 0; i < BIG_SIZE; ++i) {
        if (i >= 30000u && i < 40000u) {
            seed = seed * 1103515245u + 12345u;
            data[i] = (char)(seed >> 16);
        } else {
            data[i] = (char)('a' + (i / 1000u) % 26u);
        }
    }
}

static int check(const char *what, int rc, int wanted)
{
    if (rc == wanted) return 1;
    printf("%s: rc %d, wanted %d\n", what, rc, wanted);
    ++failures;
    return 0;
}

static void nameOf(objName *name, const char *ll)
{
    memset(name, 0, sizeof *name);
    strcpy(name->fs, FILESPACE);
    strcpy(name->hl, "/data");
    strcpy(name->ll, ll);
    name->objType = VRK_OBJ_FILE;
}

/* Backs up (sendType 0) or archives (1) one object in a transaction of its own. */
static int sendObject(const char *ll, uint32_t sendType, const char *data, uint32_t size, const char *info)
{
    objName name;
    bindResultRec bound;
    objAttrRec attr;
    archSendBuff archive;
    DataBlk block;
    uint16_t reason = 0;
    int rc;

    nameOf(&name, ll);
    memset(&bound, 0, sizeof bound);
    bound.version = bindResultVersion;
    memset(&attr, 0, sizeof attr);
    attr.version = objAttrVersion;
    attr.sizeEst.lo = size;
    attr.objInfoLen = (uint16_t)strlen(info);
    attr.objInfo = info;
    archive.version = archSendBuffVersion;
    archive.description = "sample archive";
    block.version = DataBlkVersion;
    block.bufferLen = size;
    block.numBytes = 0;
    block.bufferPtr = (char *)data;

    if ((rc = vrkBeginTxn(handle)) != 0) return rc;
    if ((rc = vrkBindMC(handle, &name, sendType, &bound)) != 0) return rc;
    if ((rc = vrkSendObj(handle, sendType, sendType == 1 ? &archive : NULL, &name, &attr, &block)) != 0) return rc;
    while (block.numBytes < size) {
        DataBlk more;
        more.version = DataBlkVersion;
        more.bufferLen = size - block.numBytes;
        more.numBytes = 0;
        more.bufferPtr = (char *)data + block.numBytes;
        if ((rc = vrkSendData(handle, &more)) != 0) return rc;
        block.numBytes += more.numBytes;
    }
    if ((rc = vrkEndSendObj(handle)) != 0) return rc;
    rc = vrkEndTxn(handle, 1, &reason);
    return rc != 0 ? rc : reason;
}

/* Runs a query to its end with records of the version given; returns how many came, or -1. */
static int runQuery(uint32_t type, void *query, void *record, uint32_t size, uint16_t version,
                    void (*each)(const void *record))
{
    DataBlk block;
    int count = 0, rc;
    if (!check("vrkBeginQuery", vrkBeginQuery(handle, type, query), 0)) return -1;
    for (;;) {
        memcpy(record, &version, sizeof version);
        block.version = DataBlkVersion;
        block.bufferLen = size;
        block.numBytes = 0;
        block.bufferPtr = (char *)record;
        rc = vrkGetNextQObj(handle, &block);
        if (rc != VRK_RC_MORE_DATA) break;
        ++count;
        if (each) each(record);
    }
    check("vrkGetNextQObj", rc, VRK_RC_MORE_DATA_END);
    check("vrkEndQuery", vrkEndQuery(handle), 0);
    return count;
}

static vrUint64_t smallId, bigId, archId;

/* The newest archive copy is the one with the highest id. */
static void showArchive(const void *record)
{
    const archReplyRec *r = (const archReplyRec *)record;
    if (r->objId.hi > archId.hi || (r->objId.hi == archId.hi && r->objId.lo > archId.lo)) archId = r->objId;
    printf("archive: %s%s%s \"%s\" %.*s\n", r->objName.fs, r->objName.hl, r->objName.ll, r->descr, (int)r->objInfoLen,
           r->objInfo);
}

static void showActive(const void *record)
{
    const activeReplyRec *r = (const activeReplyRec *)record;
    printf("active backup: %s%s%s class %s %.*s\n", r->objName.fs, r->objName.hl, r->objName.ll, r->mcName,
           (int)r->objInfoLen, r->objInfo);
}

static void keepId(const void *record)
{
    const backReplyRec *r = (const backReplyRec *)record;
    printf("backup: %s%s%s state %u size %lu\n", r->objName.fs, r->objName.hl, r->objName.ll, (unsigned)r->versionState,
           (unsigned long)r->sizeEst.lo);
    if (strcmp(r->objName.ll, "/small") == 0) smallId = r->objId;
    if (strcmp(r->objName.ll, "/big") == 0) bigId = r->objId;
}

/* Gets the objects of the list in pieces of PIECE bytes and compares each with what was sent. */
static void getBack(vrkGetList *list, uint32_t getType, const char *const *expected, const uint32_t *sizes,
                    const char *what)
{
    static char piece[PIECE];
    uint32_t i;
    int rc = vrkBeginGetData(handle, 0, getType, list);
    /* A server without partial retrieve refuses byte ranges before anything is sent: that part is left out. */
    if (rc == VRK_RC_NO_PARTIAL_RETRIEVE && list->version == vrkGetListPORVer) {
        printf("%s: the server does not offer partial retrieve, left out\n", what);
        return;
    }
    if (!check(what, rc, 0)) return;
    for (i = 0; i < list->numObjId; ++i) {
        DataBlk block;
        uint32_t got = 0, pieces = 0;
        int same = 1;
        block.version = DataBlkVersion;
        block.bufferLen = PIECE;
        block.numBytes = 0;
        block.bufferPtr = piece;
        rc = vrkGetObj(handle, &list->objId[i], &block);
        for (;;) {
            if (got + block.numBytes > sizes[i] || memcmp(expected[i] + got, piece, block.numBytes) != 0) same = 0;
            got += block.numBytes;
            ++pieces;
            if (rc != VRK_RC_MORE_DATA) break;
            rc = vrkGetData(handle, &block);
        }
        check("vrkGetObj/vrkGetData", rc, VRK_RC_MORE_DATA_END);
        if (!same || got != sizes[i]) {
            printf("%s: object %lu: %lu bytes do not match\n", what, (unsigned long)i, (unsigned long)got);
            ++failures;
        } else {
            printf("%s: object %lu: %lu bytes in %lu calls, the same as sent\n", what, (unsigned long)i,
                   (unsigned long)got, (unsigned long)pieces);
        }
        check("vrkEndGetObj", vrkEndGetObj(handle), 0);
    }
    check("vrkEndGetData", vrkEndGetData(handle), 0);
}

int main(int argc, char **argv)
{
    static char big[BIG_SIZE], arch[ARCH_SIZE];
    static const char small[] = "0123456789";
    apiLevelRec level;
    fsRegisterRec fs;
    objName pattern;
    archQueryRec archQuery;
    activeQueryRec activeQuery;
    backQueryRec backQuery;
    static archReplyRec archRecord;
    static activeReplyRec activeRecord;
    static backReplyRec backRecord;
    vrUint64_t ids[2];
    partialEntryRec parts[1];
    vrkGetList list;
    const char *expected[2];
    uint32_t sizes[2];
    int rc;

    if (argc != 3) {
        fprintf(stderr, "usage: %s NODE PASSWORD\n", argv[0]);
        return 2;
    }
    fillBig(big);
    for (rc = 0; rc < (int)ARCH_SIZE; ++rc) arch[rc] = (char)(rc * 7 % 251);
    vrkQueryApiVersion(&level);
    printf("interface level %u.%u.%u\n", (unsigned)level.version, (unsigned)level.release, (unsigned)level.level);
    rc = vrkInit(&handle, &level, argv[1], NULL, argv[2], "SAMPLE", NULL, NULL);
    if (rc != 0) {
        printf("vrkInit: rc %d\n", rc);
        return 1;
    }

    memset(&fs, 0, sizeof fs);
    fs.version = fsRegisterRecVersion;
    fs.fsName = FILESPACE;
    fs.fsType = "SAMPLE";
    fs.capacity.lo = 1000000u;
    fs.fsInfoLen = 4;
    memcpy(fs.fsInfo, "demo", 4);
    rc = vrkRegisterFS(handle, &fs);
    if (rc != VRK_RC_FS_REGISTERED) check("vrkRegisterFS", rc, 0);

    check("backup of /small", sendObject("/small", 0, small, sizeof small - 1, "small one"), 0);
    check("backup of /big", sendObject("/big", 0, big, BIG_SIZE, "large one"), 0);
    check("archive of /arch", sendObject("/arch", 1, arch, ARCH_SIZE, "archived"), 0);

    nameOf(&pattern, "/*");
    strcpy(pattern.hl, "/*");
    pattern.objType = VRK_OBJ_ANY;
    memset(&archQuery, 0, sizeof archQuery);
    archQuery.version = archQueryRecVersion;
    archQuery.objName = &pattern;
    archQuery.insDateUpper.year = 65535;
    archQuery.expDateUpper.year = 65535;
    archQuery.descr = "*";
    if (runQuery(VRK_QUERY_ARCHIVE, &archQuery, &archRecord, sizeof archRecord, 1, showArchive) < 1) {
        printf("archive query: no copy\n");
        ++failures;
    }
    activeQuery.version = activeQueryRecVersion;
    activeQuery.objName = &pattern;
    if (runQuery(VRK_QUERY_ACTIVE_BACKUP, &activeQuery, &activeRecord, sizeof activeRecord, 1, showActive) != 2) {
        printf("active-backup query: not two versions\n");
        ++failures;
    }
    memset(&backQuery, 0, sizeof backQuery);
    backQuery.version = backQueryRecVersion;
    backQuery.objName = &pattern;
    backQuery.versionState = VRK_STATE_ACTIVE;
    if (runQuery(VRK_QUERY_BACKUP, &backQuery, &backRecord, sizeof backRecord, 2, keepId) != 2) {
        printf("backup query: not two versions\n");
        ++failures;
    }

    ids[0] = smallId;
    ids[1] = bigId;
    expected[0] = small;
    expected[1] = big;
    sizes[0] = sizeof small - 1;
    sizes[1] = BIG_SIZE;
    list.version = vrkGetListVersion;
    list.numObjId = 2;
    list.objId = ids;
    list.partialObjData = NULL;
    getBack(&list, VRK_GET_BACKUP, expected, sizes, "get");

    parts[0].version = partialEntryRecVersion;
    parts[0].offset.hi = 0;
    parts[0].offset.lo = RANGE_OFFSET;
    parts[0].length.hi = 0;
    parts[0].length.lo = RANGE_LENGTH;
    list.version = vrkGetListPORVer;
    list.numObjId = 1;
    list.objId = &archId;
    list.partialObjData = parts;
    expected[0] = arch + RANGE_OFFSET;
    sizes[0] = RANGE_LENGTH;
    getBack(&list, VRK_GET_ARCHIVE, expected, sizes, "partial get");

    check("vrkTerminate", vrkTerminate(handle), 0);
    printf("%s\n", failures ? "FAILED" : "all data came back");
    return failures ? 1 : 0;
}
