// Fuzz target for the server's option set: the input is the option data of an OptQryResp, applied item by item
// to an options object that has local values and include/exclude statements; the server's entries are then
// withdrawn again. The first byte chooses the server's code page.
#include <cstdint>
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/optserv.h"
#include "common/opt/optvalid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    // Items may name log and trace files: nothing may be written outside the process.
    SetMsgLoggingMode(0);
    optionObject *options = new_optionObject(CLIENT_BACKUP, nullptr);
    if (!options) return 0;
    options->optP->traceFileName[0] = 'x';
    optSetValidMode(options, VALID_SYSTEM);
    optValidateOptionStr(options, "TXNBYTELIMIT 400", 1, 1);
    optValidateOptionStr(options, "EXCLUDE /tmp/*", 1, 1);
    optApplyServerItems(options, data[0] & 1 ? 22 : 21, data + 1, static_cast<uint32_t>(size - 1));
    optTypeFreeOptions(options, 6);
    delete_optionObject(options);
    return 0;
}
