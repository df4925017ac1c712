// Instrumentation statistics: where the wall-clock time of a run goes. Marks by state number charge the time since
// the previous mark to an accounting section; the last state writes a summary into the trace. Also the time line
// that the trace facility writes before every trace line while class INSTR is on.
#pragma once

// Client marks, states 0-5 (class INSTR_CLIENT): entry, before/after network send, before/after receive, exit.
void trPrintInstr(int state);
// Client detail marks, states 0-19 (class INSTR_CLIENT_DETAIL): entry, before/after each stage, exit.
void trPrintInstrDetail(int state);
// Programming-interface marks, states 0-11 (class INSTR_API).
void trPrintInstrAPI(int state);
// The time line; repositoryForm non-zero takes its text from the message repository.
void trPrintTime(int repositoryForm);
// The next time line restarts its base time.
void trInstrReset();
// Turns the detail instrumentation (class INSTR_CLIENT_DETAIL) off.
void trInstrDetailReset();
