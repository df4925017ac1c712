// Queries of the programming interface: vrkBeginQuery starts an archive, backup, active-backup, file-space or
// management-class query, vrkGetNextQObj returns one answer per call in the record form the caller chose, and
// vrkEndQuery ends it, draining what the server still sends. The query record of the handle keeps what a
// running query needs between the calls.
#pragma once
#include <cstdint>
#include "api/vrkapi.h"

struct AnchorInfo;
struct fileSpec_t;

// The running (or last) query of a handle: made by the first query, kept until the handle goes.
struct apiQueryRec {
    uint32_t queryType;   // VRK_QUERY_*
    void *saveArea;       // what the type keeps between calls (the active query's name, the class query's list)
    uint32_t finished;    // the server's answers are over: nothing is left to drain
    fileSpec_t *fileSpec; // the archive or backup query's name, replaced by the next such query
};

// Record sizes of the query answers by version.
enum : uint32_t {
    API_ARCHREPLY_V1 = 2960,
    API_ARCHREPLY_V2 = 2988,
    API_BACKREPLY_V1 = 2704,
    API_BACKREPLY_V2 = 2732,
    API_ACTIVEREPLY = 2680,
    API_MCREPLY = 290,
    API_MCDETAILREPLY = 436,
    API_FSREPLY_V1 = 1580,
    API_FSREPLY_V2 = 1596,
};

// Frees the handle's query record with its save area and file specification; none is ignored.
void apiFreeQueryRec(AnchorInfo *info);

// The management-class query (no verb: the session's policy set answers). BeginQueryMC -> 0, 102, 2007 (no
// name and the policy set has no class list). GetNextMC -> 2200 a record, 121 no more classes, 2041 no query
// begun, 2001, 2210, 2065, 2025 (the named class is not in the policy set).
int BeginQueryMC(AnchorInfo *info, const mcQueryRec *query);
int GetNextMC(AnchorInfo *info, DataBlk *data);
// Frees the class query's save area with its class list.
void apiFreeMCSave(apiQueryRec *rec);

// The file-space query. beginQueryFS sends it -> 0 or the verb's code. getNextFS reads one answer into the
// caller's record -> 0 (with the record's size in *size), 121, the server's reason, 2001, 2065, 2210, 136, or the
// receive's code; *ended is set once the answers are over.
int beginQueryFS(AnchorInfo *info, const fsQueryRec *query);
int getNextFS(AnchorInfo *info, DataBlk *data, uint32_t *size, bool *ended);
