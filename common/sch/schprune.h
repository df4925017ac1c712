// Pruning of the schedule log after each scheduled event: lines older than SCHEDLOGRETENTION days leave the log,
// and with the retention's save flag they are appended to the file of pruned entries; and the two text-file
// routines of the same family.
#pragma once

// Names of the side files, in the schedule log's directory.
constexpr const char *SCHED_PRUNE_WORK_NAME = "vrkprune.log";
constexpr const char *SCHED_PRUNE_SAVE_NAME = "vrksched.pru";

// Prunes the log named by SCHEDLOGNAME -> 0 (pruned, or nothing to do: no pruning asked, or the name is not a
// regular file, a symbolic link included) or -1 (failed: the log is as it was). The argument is not used.
int PruneScheduleLog(void *schedPrivate);

// Copies a text file line by line into target (created or truncated, never through a final symbolic link)
// -> 1 on success, 0 when a file cannot be opened or a write fails.
int pkCopyFile(const char *source, const char *target);

// Nothing is located on this platform -> 0; the arguments are not read.
int pkLocateFile(const void *a, const void *b, const void *c);
