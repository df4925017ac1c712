// The toolkit's in-memory pictures: two-colour bitmaps, indexed pictures whose pixels name palette slots, and
// RGB pictures; loaded by name from the icon library, saved back into it, made blank and filled point by
// point, or read from an X bitmap text file; and turned into X pixmaps for display (iconpix.cpp).
#pragma once
#include "client/unx/motif/iconlib.h"
#include <X11/Xlib.h>
#include <cstdint>

// Picture types of the library records.
inline constexpr int kIconTypeBitmap = 77001;
inline constexpr int kIconTypeIndex = 77002;
inline constexpr int kIconTypeRgb = 77003;

// Picture kinds.
inline constexpr int kIconEmpty = 0;
inline constexpr int kIconBitmap = 1;
inline constexpr int kIconIndex = 2;
inline constexpr int kIconRgb = 3;

// Scaling of the sized conversions: 0 fits inside the target keeping the aspect ratio; 1, and every other value,
// gives exactly the target size.
typedef int MotifIconConvertMode_t;
inline constexpr MotifIconConvertMode_t kIconFit = 0;
inline constexpr MotifIconConvertMode_t kIconExact = 1;

class MotifApplication;

// The reader of one record's picture.
class IconLoad {
public:
    IconLibrary *library; // null when the name was not found
    int size;
    int remaining;

    IconLoad(const char *name, int *type, char fileOnly);
    IconLoad(const IconLoad &) = delete;
    IconLoad &operator=(const IconLoad &) = delete;
    ~IconLoad();

    // The next four bytes as a little-endian integer; 0, reading nothing, when fewer remain.
    int IconLoadGetInt();
    // Reads `count` bytes when at least that many remain, else nothing.
    bool IconLoadGetBytes(void *buffer, int count);
};

class Icon {
public:
    int width;
    int height;
    int kind;
    int colorCount;
    uint32_t palette[256];      // the picture's own palette, 0xRRGGBB; drawing does not use it
    char borrowedData;          // 1 when pictureData belongs to someone else
    unsigned char *pictureData; // the pixels in the kind's layout

    Icon();
    // fileOnly 0 lets the library use its built-in image; an int, so that a literal 0 is not read as a path.
    Icon(const char *name, int fileOnly);
    Icon(int kind, int width, int height);
    Icon(const char *name, const char *path); // X bitmap text file; the name is not used
    Icon(const Icon &) = delete;
    Icon &operator=(const Icon &) = delete;
    ~Icon();

    bool loadIconBitmap(IconLoad *load);
    bool loadIconIndex(IconLoad *load);
    bool loadIconRgb(IconLoad *load);

    void SetIconPoint(int x, int y, unsigned int value);
    unsigned int GetIconPoint(int x, int y);

    bool IconSaveIcon(const char *name);
    bool iconSaveBitmap(const char *name);
    bool iconSaveIndex(const char *name);
    bool iconSaveRgb(const char *name);
    static bool iconWriteInt(IconLibrary *library, int value);

    // The program-wide 16 x 16 stand-in for every picture that cannot be loaded; never freed by callers.
    static Icon *IconLoadDefaultIcon();

    // Imports a BMP file of 1, 4 or 8 bits per pixel as the indexed picture `iconName` of the library file, each
    // colour replaced by its palette slot (bmp.h): the file's first row becomes the picture's bottom row. A file
    // that cannot be read whole, or that the reader refuses, changes nothing. Defined in bmp.cpp.
    static void AddBMPtoIcons(const char *bmpPath, const char *iconName);

    // Bytes of pixel storage for a kind and size; 0 when the kind or size cannot be held.
    static int64_t pixelBytes(int kind, int width, int height);

    // Conversion to pixmaps of the drawable's screen (0: no pixmap).
    Pixmap copyBitmapToPixmap(Display *display, unsigned long drawable, int foreground, int background, int depth);
    Pixmap copyRgbToPixmap(Display *display, unsigned long drawable, int foreground, int background, int depth);
    Pixmap copyIndexToPixmap(Display *display, unsigned long drawable, int foreground, int background, int depth,
                             unsigned long *table);
    Pixmap copyIndexToPixmap(Display *display, unsigned long drawable, int foreground, int background, int depth,
                             int newWidth, int newHeight, unsigned long *table, char replaceBackground,
                             unsigned long replacement);
    static Pixmap IconServerLoadToBitmap(const char *name, Display *display, unsigned long drawable, int foreground,
                                         int background, int depth, unsigned long *table, int *width, int *height);
    static Pixmap IconServerLoadToSizedBitmap(const char *name, Display *display, unsigned long drawable,
                                              int foreground, int background, int depth, int targetWidth,
                                              int targetHeight, MotifIconConvertMode_t mode, unsigned long *table,
                                              int *width, int *height, char replaceBackground,
                                              unsigned long replacement);

private:
    bool allocatePixels();
    bool saveHeaderAndPixels(const char *name, int type);
};

int get_shift(unsigned long mask);
void calculateNewSize(int width, int height, int targetWidth, int targetHeight, int *newWidth, int *newHeight,
                      MotifIconConvertMode_t mode);
Pixmap MotUtilIconToPixmap(const char *name, MotifApplication *app, int depth, int *width, int *height);
Pixmap MotUtilIconToPixmap(const char *name, MotifApplication *app, int depth, int targetWidth, int targetHeight,
                           MotifIconConvertMode_t mode, int *width, int *height, char replaceBackground,
                           unsigned long replacement);
