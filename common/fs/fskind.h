// Type codes of mount entries. The options library asks the file-space lister for file systems by these codes,
// so this header goes with the options library (vrkopt).
#pragma once
#include <cstdint>

// Type codes of mount entries, combinable as a mask.
enum : uint32_t {
    FS_KIND_LOCAL = 1,  // local disk and memory file systems
    FS_KIND_REMOTE = 2, // network file systems
    FS_KIND_CDROM = 4,  // removable media
    FS_KIND_SPECIAL = FS_KIND_CDROM,
    FS_KIND_OTHER = 256, // excluded entries and every type not listed
    FS_KIND_ANY = 0xFFFF
};
