// Fuzz target for the option-file reader: the input is the text of an option file, read as a system option
// file's stanza would be (every statement validated and stored), then the options are dumped.
#include <cstdint>
#include <cstdio>
#include "common/nls/nlmsg.h"
#include "common/opt/optdisp.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Statements may name log and trace files: nothing may be written outside the process.
    SetMsgLoggingMode(0);
    optionObject *object = new_optionObject(CLIENT_BACKUP, nullptr);
    optError *error = new_optError();
    if (!object || !error) return 0;
    object->optP->traceFileName[0] = 'x';
    optSetValidMode(object, size && (data[0] & 1) ? VALID_USER : VALID_SYSTEM);
    FILE *stream = size ? fmemopen(const_cast<uint8_t *>(data), size, "r") : nullptr;
    if (stream) {
        optReadOptionStream(object, stream, "fuzz.opt", error);
        fclose(stream);
    }
    FILE *sink = fopen("/dev/null", "w");
    if (sink) {
        optPrintOptions(object, sink);
        fclose(sink);
    }
    delete_optError(error);
    delete_optionObject(object);
    return 0;
}
