// Name of the platform vendor, the first word of the platform text sent to the server at sign-on.
#pragma once

const char *psPlatformVendor();
