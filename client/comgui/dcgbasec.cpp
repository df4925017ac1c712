// The controller base: every inform is ignored and answered with 0.
#include "client/comgui/dcgbasec.h"

DcgBaseController::~DcgBaseController() {}

int32_t DcgBaseController::cgListenToInforms(unsigned short, void *) { return 0; }
