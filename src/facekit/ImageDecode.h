#pragma once
// Decoding of the head-area picture into the grey frame that camera-position detection analyses.

#include <QString>

#include <cstdint>
#include <vector>

// An 8-bit grey frame, rows of `width` bytes one after another, and the size of the picture it was scaled from.
struct GrayFrame {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
};

// Decodes the JPEG picture at `path` and scales it to `width` x `height` grey pixels (the picture's own
// luminance, whatever its chroma layout or range). True when every row of the frame was written; on false the
// frame may hold a partial result and should not be used.
bool DecodeImageToGray(GrayFrame& frame, const QString& path, int width, int height);
