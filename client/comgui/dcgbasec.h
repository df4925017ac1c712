// The interface of every controller of the window client. Windows and controllers talk only through numbered
// informs: a 16-bit code and one untyped datum that is valid for the duration of the call. A window hands a
// user action to its controller's cgListenToInforms; the controller answers 0 when the code is none of its
// own, and codes that ask a question define their own answers. The codes themselves belong to the
// application controller (dcgappc.h).
#pragma once
#include <cstdint>

class DcgBaseController {
public:
    virtual ~DcgBaseController();
    // The base handles nothing: 0 for every code.
    virtual int32_t cgListenToInforms(unsigned short inform, void *data);
};
