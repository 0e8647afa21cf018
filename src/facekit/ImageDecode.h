#pragma once
// Decoding of the head-area picture into the grey frame that camera-position detection analyses.

#include <QString>

#include <cstdint>
#include <vector>

// Why a picture gave no frame.
enum class DecodeFailure {
    None,
    Unreadable,      // the file cannot be read, is larger than the picture bound (512 MiB), or it is not a JPEG
                     // picture as a camera writes it, with one frame header of Huffman coding and scans that send
                     // each bit of the picture once, in few scans
    ImpossibleSize,  // the size it declares is one no camera frame has: refused before decoding
    Undecodable,     // the picture is cut off (its scans stop before all of it was sent), or the decoder or the
                     // scaler failed on it, or the decoder would read its colours otherwise than libjpeg does
};

// An 8-bit grey frame, rows of `width` bytes one after another, and the size of the picture it was scaled from
// (the size a frame header declares, when that was refused).
struct GrayFrame {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
};

// Decodes the JPEG picture at `path` and scales it to `width` x `height` grey pixels (the picture's own
// luminance, whatever its chroma layout, colour space or range). The file is read once, and its segments are
// read first, each against its declared length: one frame header of baseline, extended or progressive Huffman
// coding, its tables, restart intervals and scans, application segments and comments; bytes between segments
// that are no marker are skipped; anything else refuses it as unreadable, and so does a scan that sends again
// what a scan before it sent, or a component sent in more than 16 scans (the walk stops there). A picture whose
// scans stop before every coefficient of every component was sent in full is cut off. The size its frame header
// declares is checked next: a side of 0 or beyond 8192 pixels, or more 8 x 8 blocks than its picture data has
// bits, refuses it undecoded. The colours are read as libjpeg reads them, from the number of components, the
// JFIF and the last Adobe segment before the first scan (an Adobe segment by its first 12 bytes). The decoder is
// then given the segments read (of the application segments and comments only an Adobe segment of its own that
// tells those colours, and the first AVI1 segment and comment marking the limited range, each checked against
// what its kind holds) and the picture data after each scan header without fill bytes, and nothing else, and
// must build a frame of exactly the size checked, in the colours read. None when every row of the frame was
// written; otherwise why not, and the frame's pixels may hold a partial result that should not be used.
[[nodiscard]] DecodeFailure DecodeImageToGray(GrayFrame& frame, const QString& path, int width, int height);
