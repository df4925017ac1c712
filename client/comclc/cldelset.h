// The commands of vrkc that change what the server keeps for the node without moving object data: SET ACCESS
// (an access rule for another node and user), DELETE FILESPACE (a file space with every copy in it) and CANCEL
// RESTORE (a restartable restore). DELETE ACCESS and QUERY ACCESS share the rule listing of clquery.h.
#pragma once

struct fileSpec_t;

// SET ACCESS type file-specification node [user] -> 0, 1, or the failure of the session or the verb.
int SetAccess();
// DELETE FILESPACE: lists the file spaces, asks which to delete and whether, and deletes it -> 0, 1 (refused
// or stopped), -1, or the failure of the session or the verb.
int DeleteFilespace();
// CANCEL RESTORE: lists the server's restartable restores of the node, asks which one to cancel and cancels it
// -> 0, 101 (stopped), 102, 121 when there is none, or the failure of the session, the query or the verb.
int CancelRestore();
// 1 when the text ends in the specification's directory delimiter.
int isADirectory(const char *text, const fileSpec_t *spec);
