/* The built-in icon library: the source array that vrkiconart exports (generated at build time), and its
   length, which the library's reader needs to keep every read inside the array. */
#include "icon_memory_datei.c"

const int icon_memory_size = (int)sizeof icon_memory_datei;
