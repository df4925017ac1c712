// The process-wide block of the window client.
#include "client/comgui/dcgsoup.h"

DcgSoup gSoup = {nullptr, nullptr, nullptr, nullptr, nullptr};
