// The NLS global object: made at core start-up, it carries the NLS information object, the output functions
// per severity and the message layer's private data until core clean-up.
#include "common/nls/nlmsg.h"
#include <cstring>

NlsGlobalObject_t NlsGlobalObject;

NlsGlobalObject_t *getNlsGlobalObjectHandle() { return &NlsGlobalObject; }

NlsGlobalObject_t *newNlsGlobalObject(const nlsCallbacks_t *callbacks)
{
    memset(&NlsGlobalObject, 0, sizeof NlsGlobalObject);
    NlsGlobalObject.nlsInfo = newNlsInfoObject();
    initNlsInfoObject(NlsGlobalObject.nlsInfo);
    if (callbacks) memcpy(NlsGlobalObject.output, callbacks->output, sizeof NlsGlobalObject.output);
    return &NlsGlobalObject;
}

void destroyNlsGlobalObject()
{
    destroyNlsInfoObject(NlsGlobalObject.nlsInfo);
    NlsGlobalObject.nlsInfo = nullptr;
    NlsGlobalObject.nlsPrivDataP = nullptr;
}
