#pragma once
// The camera pictures the tool reads (the calibration pictures, which camera-position detection decodes): JPEG
// files with a frame of baseline, extended or progressive Huffman coding, of at most 8192 x 8192 pixels. The
// bounds every reader of such a picture keeps, and the check of what a file must be before it is kept as one.

#include <QByteArray>

namespace platform {

// The largest side of a picture: 8K video is 7680 x 4320, 8192 x 4320 in cinema, and the recorder's own cameras
// give at most 1920 x 1080. A larger side comes only from a damaged or forged header.
constexpr int kMaxPictureSide = 8192;

// The largest picture file read: eight bytes for each pixel of the largest frame (512 MiB). A picture of pure
// noise at the highest quality with every colour at full resolution takes about four with three colours and six
// and a third with four; a photograph a fraction of one.
constexpr qint64 kMaxPictureFileBytes = qint64(kMaxPictureSide) * kMaxPictureSide * 8;

// What the check of a picture file found.
enum class PictureCheck {
    Jpeg,            // a JPEG picture of a coding and a size that are read
    NotJpeg,         // no JPEG picture: no start marker, a segment past the end, no frame header before the first
                     // scan, no scan
    OtherCoding,     // a JPEG picture of another coding (lossless, hierarchical or arithmetic)
    ImpossibleSize,  // a side of 0 or beyond kMaxPictureSide
};

// The code of the next marker at or after `i` between the segments of the JPEG picture `data` of `size` bytes, found
// as libjpeg finds it: bytes up to a 0xFF are skipped, then fill bytes 0xFF, and a 0xFF followed by 0x00 is no
// marker and is skipped too. `i` is left after the code; -1 when the data ends first.
int NextJpegMarker(const uchar* data, qint64 size, qint64& i);

// Whether `bytes` can be a JPEG picture from its first bytes (at least the start marker and the marker after it).
bool StartsAsJpeg(const QByteArray& bytes);

// Reads the segments of the JPEG picture `bytes` up to its first scan: the start marker, then segments each within
// the file, one frame header of baseline, extended or progressive Huffman coding and of a size that is read, then
// a scan header. `width` and `height` get the size the frame header declares, where there is one.
PictureCheck CheckJpegPicture(const QByteArray& bytes, int* width = nullptr, int* height = nullptr);

}  // namespace platform
