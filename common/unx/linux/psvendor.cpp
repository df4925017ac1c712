// Platform vendor name for Linux hosts; the release and version words of the platform text come from uname.
#include "common/unx/linux/psvendor.h"

const char *psPlatformVendor() { return "Linux"; }
