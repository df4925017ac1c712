// Display of a command's response: the stream read record by record until its end record, texts wrapped to
// the screen, tables through the table layouts, console messages one line group each, a pause every screenful
// on a terminal with the choice to cancel the rest. Console and mount mode show what the server pushes.
#pragma once
#include <cstdint>

struct Sess_o;

// Reads and shows one response -> the end record's result, or the failure code of reading or formatting.
int ProcessCommandResponse(Sess_o *sess);
void ConsoleModeProcessing(Sess_o *sess);
void MountModeProcessing(Sess_o *sess);

// Counts one shown line; when a page is full asks (terminal only) whether to go on, "c" cancelling the rest.
void CheckPageScroll(int32_t *lineCount, int32_t rows, int *cancel);
