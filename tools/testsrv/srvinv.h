// The test server's inventory: file spaces, backup and archive copies with their versions, and access rules,
// kept in the state database; the encoded-pattern matcher of query verbs and the order of verb dates.
// The object verbs of a session (srvobj.cpp) call these inside a server transaction's commit or for a query.
#pragma once
#include "tools/testsrv/srvstate.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsrv {

constexpr unsigned kRepoAll = 1, kRepoArchive = 10, kRepoBackup = 11;
constexpr unsigned kTypeFile = 1, kTypeDir = 2;

// Abort reasons the object verbs give: nothing matched (also: no such object or file space), the change is
// not permitted for the node (a deletion its ARCHDELETE or BACKDELETE setting refuses), the name exists.
constexpr unsigned kReasonNotPermitted = 1, kReasonNoMatch = 2, kReasonExists = 19;

struct FileSpace {
    int64_t id = 0;
    std::string node, name, type, info; // name and type in the client's code page; info as sent
    unsigned delimiter = '/';
    unsigned fsWord = 0;
    uint64_t capacity = 0, occupancy = 0;
    int64_t backupStart = 0, backupEnd = 0; // seconds; 0 never
};

// One stored copy. Names are kept as they travel (the high-level name ends with the delimiter that the
// client moves over), the owner in the client's code page, description and attribute data as sent.
struct StoredObject {
    int64_t id = 0;
    std::string node;
    uint32_t fsid = 0;
    std::string hl, ll;
    unsigned repository = kRepoBackup;
    unsigned objType = 0;
    std::string owner;
    uint32_t mgmtClass = 0, copyGroup = 0;
    bool active = true;
    int64_t inserted = 0, deactivated = 0, expires = 0; // seconds; 0 never
    std::string description;
    uint64_t estimate = 0, size = 0;
    std::string attrib;
    std::string dataFile;    // the pack in the data folder; empty when the object has no data
    uint64_t dataOffset = 0; // where its data (size bytes) begins in the pack
};

// A node's grant to other nodes and users: patterns as sent (wildcards as 0x18 and 0x19).
struct AccessRule {
    int64_t id = 0;
    std::string node; // the granting node
    unsigned kind = kRepoBackup;
    uint32_t fsid = 0; // 0: every file space
    std::string hl, ll, toNode, toOwner;
    std::string byOwner; // the owner whose session defined it: an ordinary owner grants only his own copies
};

// Selection of a backup or archive query.
struct ObjectQuery {
    std::string node; // whose objects
    unsigned repository = kRepoBackup;
    uint32_t fsid = 0;    // 0: every file space
    unsigned objType = 0; // 1 files, 2 directories, anything else both
    bool byName = false;
    std::string hl, ll; // patterns
    bool byOwner = false;
    std::string owner;        // pattern
    unsigned state = 0;       // backups: 1 active, 2 inactive, anything else both
    uint64_t pointInTime = 0; // date key; 0 none: the state is taken at that time when set
    uint64_t insLo = 0, insHi = UINT64_MAX, expLo = 0, expHi = UINT64_MAX; // archives
    bool byDescription = false;
    std::string description; // pattern
};

// True when text matches pattern: 0x18 stands for any run of bytes (directory delimiters included), 0x19 for
// one byte, every other byte for itself.
bool patternMatch(std::string_view text, std::string_view pattern);

// Order of 7-byte dates: 0 for minus infinity, the largest value for plus infinity. timeKey gives the key of
// a time in seconds as the server sends it (0 for 0).
uint64_t dateKey(const unsigned char date[7]);
uint64_t timeKey(int64_t seconds);

// A fresh object id, unique across runs of the server on this state directory.
int64_t nextObjectId(Db &db);

// File spaces of a node. fsFind fills out when the node has file space id; fsList gives all of them.
bool fsFind(Db &db, const std::string &node, int64_t id, FileSpace &out);
std::string fsList(Db &db, const std::string &node, std::vector<FileSpace> &out);
Refusal fsAdd(Db &db, const FileSpace &fs);
// Applies the update action bits: 1 name, 2 type, 4 information, 8 backup start (now), 16 backup end (now),
// 0x20 occupancy, 0x40 capacity, 0x80 delimiter.
Refusal fsUpdate(Db &db, const std::string &node, int64_t id, unsigned action, const FileSpace &values, int64_t now);
// Deletes the copies of one repository (1 all, 10 archive, 11 backup) and the file space itself when nothing
// is left in it; the data files of deleted copies are added to dataFiles.
Refusal fsDelete(Db &db, const std::string &node, int64_t id, unsigned repository, std::vector<std::string> &dataFiles);

// A new copy; a backup makes the active version of the same name and type inactive.
Refusal objInsert(Db &db, const StoredObject &object, int64_t now);
// The active backup version of a name and type: owner (action bit 1), attribute data (bit 2) and, when
// newDataFile is given, its data; oldDataFile receives the data file that is replaced.
Refusal backUpdate(Db &db, const StoredObject &key, unsigned action, const std::string *newDataFile, uint64_t newSize,
                   std::string &oldDataFile);
Refusal backDeactivate(Db &db, const StoredObject &key, int64_t now);
// Every version of the name and type: another class, or another name.
Refusal backRebind(Db &db, const StoredObject &key, uint32_t copyGroup, uint32_t mgmtClass);
Refusal backRename(Db &db, const StoredObject &key, const std::string &newHl, const std::string &newLl);
// Archive copies by id: owner (bit 1), attribute data (bit 2), description (bit 4); deletion.
Refusal archUpdate(Db &db, const std::string &node, int64_t id, unsigned action, const StoredObject &values);
Refusal archDelete(Db &db, const std::string &node, int64_t id, std::string &dataFile);

std::string objSelect(Db &db, const ObjectQuery &query, std::vector<StoredObject> &out);
// The same copies one at a time as the inventory gives them, until visit returns false. visit may move from the
// record it is given; what it leaves there is overwritten by the next copy.
std::string objVisit(Db &db, const ObjectQuery &query, const std::function<bool(StoredObject &&)> &visit);
// The active backup versions of a node in file space fsid (0: every one) of objType (1 files, 2 directories,
// anything else both), as objVisit gives them, with only what an answer of active versions carries: names,
// classes, owner, insertion time and attribute data; of the rest only what the query fixes is set (the file
// space when one is given, the type when one is asked, the state). Until visit returns false.
std::string activeVisit(Db &db, const std::string &node, uint32_t fsid, unsigned objType,
                        const std::function<bool(const StoredObject &)> &visit);
// The copy with this id, of any node and repository; found tells whether there is one.
std::string objFind(Db &db, int64_t id, StoredObject &out, bool &found);

Refusal ruleAdd(Db &db, const AccessRule &rule);
Refusal ruleDelete(Db &db, const std::string &node, int64_t id);
std::string ruleList(Db &db, const std::string &node, std::vector<AccessRule> &out);
// True when the rule lets node and owner reach objects of its kind in file space fsid (any name).
bool ruleGrants(const AccessRule &rule, const std::string &node, const std::string &owner, uint32_t fsid);
// True when it lets them reach this object.
bool ruleCovers(const AccessRule &rule, const std::string &node, const std::string &owner, const StoredObject &object);
// True when one of the rules lets them reach this object.
bool rulesCover(const std::vector<AccessRule> &rules, const std::string &node, const std::string &owner,
                const StoredObject &object);
// An ordinary owner: a session of his sees its node's copies of his own only (and its directories), and what
// rules grant him; the super-user's session (owner root) and one without an owner see all of the node's.
bool ownerRestricted(const std::string &owner);
// True when a session of node and owner may have the object: one of its node's that the owner may see (a
// directory of any owner: it holds only its name and attributes, and an incremental needs the directories
// above its files that others own), or one that the rules of the object's node (rules) grant.
bool sessionReaches(const std::vector<AccessRule> &rules, const std::string &node, const std::string &owner,
                    const StoredObject &object);

} // namespace tsrv
