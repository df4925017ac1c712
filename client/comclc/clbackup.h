// vrkc's backup and archive commands: INCREMENTAL (the operands, or the domain when there are none),
// SELECTIVE and ARCHIVE, and the preparation of one operand's file space (found in the local table, checked,
// registered or refreshed on the server). Each command carries one backup object with the progress callback
// of clbprog.h through its operands; the run statistics are shown by the dispatcher afterwards.
#pragma once
#include <cstdint>

struct Sess_o;
struct CorrCTable;
struct corrSTable_t;
struct fileSpec_t;

// Results of the three commands: 0 every operand done; 4 at least one operand failed or was refused; 1 the
// session could not be opened or was lost, or nothing names what to back up; -1 a set-up failure, an invalid
// archive operand or a policy set that forbids the operation; 102 no memory for the pool or the local table.
int VrcIncrBack(Sess_o *sess);
int VrcSelBack(Sess_o *sess);
int VrcArchive(Sess_o *sess);

// Completes spec for the engine: its local file-space entry (clientTable), the server's file-space id (the file
// space is registered or refreshed through serverTable) and the long-name setting; fsName (1024 bytes)
// receives the file-space name. operand names the operand in the trace. -> 0, or -1 after its message.
int PrepareFilespace(Sess_o *sess, CorrCTable *clientTable, corrSTable_t *serverTable, fileSpec_t *spec, char *fsName,
                     const char *operand);
