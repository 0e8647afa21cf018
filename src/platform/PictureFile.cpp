/*
 * Scans a JPEG byte stream marker by marker up to its first scan header, checking that each
 * segment's length stays within the data and that one Huffman-coded frame header of a plausible
 * size comes before the scan. NextJpegMarker does the byte-level search, and CheckJpegPicture
 * moves `i` past each segment's length field and body between searches. StartsAsJpeg only tests
 * the leading bytes.
 */
#include "platform/PictureFile.h"

namespace platform {

int NextJpegMarker(const uchar* data, qint64 size, qint64& i)
{
    while (i < size) {
        // Bytes that are not 0xFF are skipped one by one until a marker prefix turns up.
        if (data[i++] != 0xFF)
            continue;
        while (i < size && data[i] == 0xFF)
            ++i;
        if (i == size)
            break;
        // A code of 0x00 is a stuffed 0xFF byte, not a marker, so the search goes on after it.
        const uchar code = data[i++];
        if (code != 0x00)
            return code;
    }
    return -1;
}

bool StartsAsJpeg(const QByteArray& bytes)
{
    return bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 && uchar(bytes[2]) == 0xFF;
}

PictureCheck CheckJpegPicture(const QByteArray& bytes, int* width, int* height)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return PictureCheck::NotJpeg;
    bool frame = false;
    qint64 i = 2;
    for (int code = NextJpegMarker(data, size, i); code >= 0; code = NextJpegMarker(data, size, i)) {
        const uchar marker = uchar(code);
        // Only segments with a length may come before the first scan; the end marker ends the picture early.
        if (marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8) || i + 2 > size)
            return PictureCheck::NotJpeg;
        // The big-endian length counts its own two bytes, so `length > size - i` rejects a segment
        // that runs past the end.
        const qint64 length = data[i] << 8 | data[i + 1];
        if (length < 2 || length > size - i)
            return PictureCheck::NotJpeg;
        const uchar* body = data + i + 2;
        if (marker >= 0xC0 && marker <= 0xC2) {
            // A frame header holds six fixed bytes after the length plus three per component:
            // three components give 8 + 9 = 17.
            if (frame || length < 8 || length != 8 + 3 * qint64(body[5]))
                return PictureCheck::NotJpeg;
            frame = true;
            const int rows = body[1] << 8 | body[2];
            const int columns = body[3] << 8 | body[4];
            // The declared size is handed out before its bounds check, so a caller also sees it
            // with ImpossibleSize.
            if (width)
                *width = columns;
            if (height)
                *height = rows;
            if (rows == 0 || columns == 0 || rows > kMaxPictureSide || columns > kMaxPictureSide)
                return PictureCheck::ImpossibleSize;
        } else if (marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // Lossless, hierarchical and arithmetic frame markers; 0xC4, 0xC8 and 0xCC are table
            // or reserved segments and are skipped like any other.
            return PictureCheck::OtherCoding;
        } else if (marker == 0xDA) {
            return frame ? PictureCheck::Jpeg : PictureCheck::NotJpeg;
        }
        i += length;
    }
    return PictureCheck::NotJpeg;
}

}  // namespace platform
