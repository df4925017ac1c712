// Reader of the Windows BMP files from which the pictures of the icon library are imported: the two headers, the
// palette and the rows one at a time, bottom row first, expanded to one byte per pixel (three for 24 bits). The
// import itself, Icon::AddBMPtoIcons (bmp.cpp), turns a palette picture into an indexed picture of the library.
// Neither uses Motif or X, so the fuzz target compiles them on their own.
#pragma once

// Results of analyze and readHeader.
inline constexpr int kBmpOk = 0;
inline constexpr int kBmpUnreadable = -1; // cannot be opened, a header or the palette is cut short, or refused
inline constexpr int kBmpNotBmp = -2;     // the signature is not "BM"

class BMPInfoType {
public:
    unsigned char palette[256][3]; // red, green, blue of each palette entry; black beyond the file's palette
    char Filename[256];
    unsigned char *buffer;    // the expanded rows of the last readData call, owned
    unsigned char *cursor;    // write position inside buffer while expanding
    unsigned char *pixelLine; // one raw row as read, padding included, owned
    int width, height;
    int Filepointer; // descriptor of the open file, -1 when none is open
    int bitsPerPixel;
    int compression; // always 0: only uncompressed files are read
    int colors;      // colours used, 256 when the header says 0
    int usedColors;  // important colours
    int paletteCount;
    int type; // bytes per expanded pixel: 1 palette index, 3 red, green, blue
    int bytesPerLine;
    int actualLine;
    int count; // the row's pixel bytes modulo 4, before padding
    int readHeight;
    int bufferSize;

    BMPInfoType();
    BMPInfoType(const BMPInfoType &) = delete;
    BMPInfoType &operator=(const BMPInfoType &) = delete;
    // Closes the file and frees both buffers.
    ~BMPInfoType();

    // At most 255 characters are kept.
    void setFileName(const char *name);
    // Opens the file and reads its headers and palette; on success the file stands at the first (bottom) row.
    // Anything but kBmpOk leaves width and height 0 and no file open. Besides a file that cannot be opened or is
    // cut short, kBmpUnreadable refuses what the reader cannot hold: an info header under 40 bytes, a depth
    // other than 1, 4, 8 or 24 bits, compressed rows, a palette of more than 256 entries or one that would end
    // after the data offset, a negative width, a picture whose rows do not fit in an int of bytes, and a file
    // that ends before its last row.
    int analyze();
    int readHeader();
    // Reads the next readHeight rows into buffer; -1 when a row cannot be read whole (the file shrank, or every
    // row has been read) or no file is open.
    int readData();
    // Closes the file and analyzes it again, so that reading starts over at the bottom row.
    int resetFile();
    void close();
    // Takes ownership of the block; its size is unknown, so the next readData replaces it with one of the size
    // it needs. The previous buffer is freed.
    void setBuffer(char *block);
    // The fields on the standard error stream, one line each.
    void print();

private:
    int readGeometry();
};

// Four bytes, least significant first.
int get_long(unsigned char *bytes);

// The palette slot of a picture colour: slot 0 (the background) for the marker colour red 0, green 255, blue 255,
// otherwise 2 plus the index of the nearest standard colour by squared distance, the first one winning a tie.
int BMPColorSlot(unsigned char red, unsigned char green, unsigned char blue);
