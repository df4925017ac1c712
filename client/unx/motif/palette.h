// The application palette's eighteen standard colours: slots 2 to 19 of every colour table of the window client
// (slot 0 is the background, slot 1 the foreground of the Motif default colours). The application object fills
// its tables from here and the BMP import maps a picture's colours onto the same values.
#pragma once

inline constexpr int kFirstColorSlot = 2;      // first palette slot with a colour of its own
inline constexpr int kStandardColorCount = 18; // slots 2 to 19

// Red, green and blue of each slot; rows 0 and 1 are never used (they take the Motif default colours).
inline constexpr unsigned char standard_colors[kFirstColorSlot + kStandardColorCount][3] = {
    {255, 0, 0},     {0, 255, 0},     {0, 0, 0},       {255, 255, 255}, {255, 0, 0},
    {0, 255, 0},     {0, 0, 255},     {0, 255, 255},   {255, 0, 255},   {255, 255, 0},
    {80, 80, 80},    {128, 128, 128}, {170, 170, 170}, {255, 128, 128}, {128, 255, 128},
    {128, 128, 255}, {128, 255, 255}, {255, 255, 128}, {255, 128, 255}, {0, 0, 128},
};
