#include "facekit/ImageDecode.h"

#include "platform/FileRead.h"
#include "platform/PictureFile.h"

#include <QByteArray>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct CodecFreer {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ScalerFreer {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
struct BufferFreer {
    void operator()(uint8_t* buffer) const { av_free(buffer); }
};

// The size the frame header of a JPEG picture declares.
struct JpegFrameHeader {
    int width = 0;
    int height = 0;
};

// The most components one scan may hold.
constexpr int kMaxScanComponents = 4;

// The most scans that may send the coefficients of one component. Real encoders spend six (libjpeg's progressive
// script, ten scans in all for a colour picture) to about ten scans on a component. Each scan makes the decoder pass
// over every block of its components again, whatever few bytes it holds: a picture of 2 MB with 20,000 scans kept
// it busy for more than half a minute, where a photo of its size takes a second.
constexpr int kMaxScansOfComponent = 16;

// The lowest bit of a coefficient that a progressive scan may leave to later scans: the largest successive
// approximation libjpeg takes.
constexpr int kMaxApproximationBit = 13;

// A component of the frame, and how much of each of its 64 coefficients its scans have sent.
struct FrameComponent {
    uint8_t id = 0;
    int scans = 0;  // the scans that sent some of it
    // For each coefficient, the lowest bit sent so far: -1 when no scan sent it yet, 0 when it was sent in full.
    std::array<int8_t, 64> sentDownTo{};
};

// How the components of a picture code its colours, as libjpeg reads them.
enum class ColourSpace {
    Unknown,  // two components, or more than four: no colours libjpeg makes grey
    Grey,
    YCbCr,
    Rgb,
    Cmyk,
    Ycck,
};

// A JPEG picture as its segments were read: its frame header, its scans, and the bytes the decoder is given.
struct CheckedPicture {
    bool hasFrame = false;
    JpegFrameHeader frame;
    bool progressive = false;
    std::vector<FrameComponent> components;
    int scans = 0;
    qint64 pictureDataBytes = 0;  // the picture data after the scan headers
    unsigned colourSegments = 0;  // the kinds of ColourSegment kept
    bool jfif = false;            // a JFIF segment came before the first scan
    int adobeTransform = -1;      // the transform of the last Adobe segment before the first scan; -1 none
    ColourSpace colours = ColourSpace::Unknown;
    QByteArray decoderBytes;  // the start marker, the segments read, the picture data, the end marker
};

// Whether the `length` bytes after a segment's length are exactly the tables or the header of its kind: the
// decoder reads a segment by what it holds, not by its declared length, and goes on searching for a marker
// right after the bytes it read.
bool HoldsExactly(uint8_t marker, const uchar* body, qint64 length)
{
    switch (marker) {
    case 0xDB:  // quantisation tables: each its precision and number, then 64 values of 8 or 16 bits
        for (qint64 i = 0; i < length;) {
            const int precision = body[i] >> 4;
            if (precision > 1)
                return false;
            i += 1 + 64 * (precision + 1);
            if (i > length)
                return false;
        }
        return true;
    case 0xC4:  // Huffman tables: each its class and number, the counts of its 16 code lengths, then its values
        for (qint64 i = 0; i < length;) {
            if (i + 17 > length)
                return false;
            int values = 0;
            for (int bits = 1; bits <= 16; ++bits)
                values += body[i + bits];
            i += 17 + values;
            if (i > length)
                return false;
        }
        return true;
    case 0xC0:  // frame header: precision, height, width, components, then three bytes for each component
    case 0xC1:
    case 0xC2:
        return length >= 6 && length == 6 + 3 * qint64(body[5]);
    case 0xDA:  // scan header: components, two bytes for each, then spectral selection and approximation
        return length >= 1 && length == 4 + 2 * qint64(body[0]);
    case 0xDD:  // restart interval
        return length == 2;
    default:
        return false;
    }
}

// Whether the code `code` after 0xFF (and any fill bytes 0xFF) in picture data ends the data: every code but a
// stuffed 0x00 and the restart markers (0xD0 to 0xD7), which belong to it.
bool EndsPictureData(uint8_t code) { return code != 0x00 && (code < 0xD0 || code > 0xD7); }

// Appends the picture data that begins at `i` to `out` as the decoder is to read it, and returns where it ends:
// at the marker after it (its fill bytes included) or at the end of the file. Fill bytes before a restart
// marker or a stuffed zero are left out; a single 0xFF at the very end is data.
qint64 ReadPictureData(const uchar* data, qint64 size, qint64 i, QByteArray& out)
{
    qint64 copied = i;  // the first byte not yet appended
    while (i < size) {
        if (data[i] != 0xFF) {
            ++i;
            continue;
        }
        qint64 code = i + 1;
        while (code < size && data[code] == 0xFF)
            ++code;
        if (code == size) {
            if (code == i + 1)
                i = size;
            break;
        }
        if (EndsPictureData(data[code]))
            break;
        if (code > i + 1) {
            out.append(reinterpret_cast<const char*>(data + copied), i + 1 - copied);
            copied = code;
        }
        i = code + 1;
    }
    out.append(reinterpret_cast<const char*>(data + copied), i - copied);
    return i;
}

// The kinds of application segments and comments that tell how to read a picture's colours.
enum ColourSegment : unsigned {
    kNoColourSegment = 0,
    kJfifSegment = 1,   // JFIF: three components are YCbCr
    kAdobeSegment = 2,  // its transform: none (RGB or CMYK), YCbCr or YCCK
    kAvi1Segment = 4,   // AVI1 of a motion-JPEG frame
    kRangeComment = 8,  // the limited range of ITU-R BT.601, as FFmpeg writes it
};

// The length of the Adobe segment and the place of its transform in it.
constexpr qint64 kAdobeSegmentBytes = 12;
constexpr qint64 kAdobeTransformAt = 11;

// The kind of the application segment or comment of `marker` holding the `length` bytes `body`, when it is one
// that tells the colours: the JFIF segment in APP0 and the Adobe segment in APP14 as libjpeg reads them (at least
// their fixed length, of which they count: a longer one is no other), the AVI1 segment in APP0 and the comment
// "CS=ITU601" when they hold exactly what their kind holds. Any other is no colour segment.
ColourSegment ColourSegmentKind(uint8_t marker, const uchar* body, qint64 length)
{
    const auto starts = [body, length](const char* id, qint64 idLength) {
        return length >= idLength && std::memcmp(body, id, size_t(idLength)) == 0;
    };
    bool holds = false;
    switch (marker) {
    case 0xE0:
        if (starts("JFIF", 5))
            return length >= 14 ? kJfifSegment : kNoColourSegment;
        holds = starts("AVI1", 4) && length == 14;
        return holds ? kAvi1Segment : kNoColourSegment;
    case 0xEE:
        holds = starts("Adobe", 5) && length >= kAdobeSegmentBytes;
        return holds ? kAdobeSegment : kNoColourSegment;
    case 0xFE:
        holds = starts("CS=ITU601", 9) && (length == 9 || (length == 10 && (body[9] == 0 || body[9] == '\n')));
        return holds ? kRangeComment : kNoColourSegment;
    default:
        return kNoColourSegment;
    }
}

// The components of the frame header `body` (checked to hold them: its size, then for each its number, its
// sampling and its quantisation table), none of them sent yet.
std::vector<FrameComponent> FrameComponents(const uchar* body)
{
    std::vector<FrameComponent> components(body[5]);
    for (size_t c = 0; c < components.size(); ++c) {
        components[c].id = body[6 + 3 * c];
        components[c].sentDownTo.fill(-1);
    }
    return components;
}

// Takes the scan of the scan header `body` (checked to hold its components and its band) into what the scans of
// `picture` have sent. A scan sends only bits that no scan before it sent: a sequential scan its components whole;
// a progressive one, in a band of coefficients and approximation that libjpeg takes, the first bits of
// coefficients not sent yet or the next lower bit of coefficients sent down to the bit above it. No component is
// sent in more than kMaxScansOfComponent scans. False for any other scan: one naming a component the frame lacks,
// or one twice, or too many components, or sending a bit again or out of order.
bool TakeScan(CheckedPicture& picture, const uchar* body)
{
    const int count = body[0];
    const uchar* band = body + 1 + 2 * count;
    int first = 0, last = 63, high = 0, low = 0;  // the band's coefficients and its approximation, Ah and Al
    if (count < 1 || count > kMaxScanComponents)
        return false;
    if (picture.progressive) {
        first = band[0];
        last = band[1];
        high = band[2] >> 4;
        low = band[2] & 0x0F;
        // The DC coefficient alone, of any components; or a band of AC coefficients of one component.
        if (first == 0 ? last != 0 : last < first || last > 63 || count != 1)
            return false;
        if (high > kMaxApproximationBit || low > kMaxApproximationBit || (high != 0 && low != high - 1))
            return false;
    }
    std::array<FrameComponent*, kMaxScanComponents> scanned{};
    for (int i = 0; i < count; ++i) {
        const auto found = std::find_if(picture.components.begin(), picture.components.end(),
                                        [id = body[1 + 2 * i]](const FrameComponent& c) { return c.id == id; });
        if (found == picture.components.end() || std::find(scanned.begin(), scanned.end(), &*found) != scanned.end())
            return false;
        scanned[size_t(i)] = &*found;
    }
    for (int i = 0; i < count; ++i) {
        FrameComponent& component = *scanned[size_t(i)];
        if (++component.scans > kMaxScansOfComponent)
            return false;
        for (int k = first; k <= last; ++k) {
            int8_t& sent = component.sentDownTo[size_t(k)];
            if (sent < 0 ? high != 0 : high == 0 || high != sent)
                return false;
            sent = int8_t(low);
        }
    }
    return true;
}

// Whether the scans of `picture` sent every coefficient of every component of its frame in full. A picture whose
// scans stop before is cut off, however much of it the decoder would show.
bool SentInFull(const CheckedPicture& picture)
{
    return picture.scans > 0 && std::all_of(picture.components.begin(), picture.components.end(), [](const auto& c) {
               return std::all_of(c.sentDownTo.begin(), c.sentDownTo.end(), [](int8_t sent) { return sent == 0; });
           });
}

// How libjpeg reads the colours of `picture`, from its number of components and its colour segments before the
// first scan: three are YCbCr, but RGB when no JFIF segment came and the last Adobe segment says transform 0, or
// when neither came and the components are numbered 'R', 'G', 'B'; four are CMYK, but YCCK when the last Adobe
// segment says any other transform.
ColourSpace ColoursOf(const CheckedPicture& picture)
{
    switch (picture.components.size()) {
    case 1:
        return ColourSpace::Grey;
    case 3:
        if (picture.jfif)
            return ColourSpace::YCbCr;
        if (picture.adobeTransform >= 0)
            return picture.adobeTransform == 0 ? ColourSpace::Rgb : ColourSpace::YCbCr;
        return picture.components[0].id == 'R' && picture.components[1].id == 'G' && picture.components[2].id == 'B'
                   ? ColourSpace::Rgb
                   : ColourSpace::YCbCr;
    case 4:
        return picture.adobeTransform > 0 ? ColourSpace::Ycck : ColourSpace::Cmyk;
    default:
        return ColourSpace::Unknown;
    }
}

// The Adobe segment that tells the decoder the colours of a picture with an Adobe segment of its own, as libjpeg
// reads them: transform 0 for RGB or CMYK, 1 YCbCr, 2 YCCK. The picture's own segments are not given, so that the
// decoder reads no other colours than libjpeg (it would act on a transform that a JFIF segment overrides). None
// for a picture without one.
QByteArray DecoderAdobeSegment(const CheckedPicture& picture)
{
    if (picture.adobeTransform < 0 || picture.colours == ColourSpace::Grey || picture.colours == ColourSpace::Unknown)
        return {};
    const char transform = picture.colours == ColourSpace::Rgb || picture.colours == ColourSpace::Cmyk ? 0
                           : picture.colours == ColourSpace::Ycck                                      ? 2
                                                                                                       : 1;
    const qint64 length = kAdobeSegmentBytes + 2;
    return QByteArray("\xFF\xEE") + char(length >> 8) + char(length) + QByteArray("Adobe\x00\x64\x00\x00\x00\x00", 11)
           + transform;
}

// Reads the JPEG picture `data` segment by segment as a camera writes it, and keeps what the decoder is to be
// given. Taken: the start marker; one frame header of Huffman coding, baseline (C0), extended (C1) or
// progressive (C2); quantisation and Huffman tables (DB, C4), restart intervals (DD) and scan headers (DA), each
// holding exactly its declared length; the picture data after each scan header, up to the next marker, without
// its fill bytes. Application segments (E0 to EF) and comments (FE) are skipped, but for those that tell the
// colours (ColourSegmentKind): the JFIF and Adobe segments before the first scan are read for the colours
// (ColoursOf), and the first AVI1 segment and range comment are kept (the decoder needs no second one). Bytes
// between segments that are no marker, fill bytes 0xFF before a marker among them, are skipped and not kept. Each
// scan header must send what no scan before it sent (TakeScan). The picture ends with its end marker, with a second
// picture's start marker after a scan, or with the file. False for anything else: another marker, a length past the
// end, a segment with bytes to spare or too few, a second frame header, a scan before the frame header or one that
// TakeScan refuses: the walk stops there.
bool ReadCheckedPicture(const uchar* data, qint64 size, CheckedPicture& picture)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    picture.decoderBytes.append("\xFF\xD8", 2);
    qint64 i = 2;
    while (i < size) {
        const int code = platform::NextJpegMarker(data, size, i);
        if (code < 0)
            return false;
        const uint8_t marker = uint8_t(code);
        if (marker == 0xD9) {
            picture.decoderBytes.append("\xFF\xD9", 2);
            return true;
        }
        if (marker == 0xD8 && picture.scans > 0)
            return true;
        if (i + 2 > size)
            return false;
        const qint64 length = data[i] << 8 | data[i + 1];
        if (length < 2 || length > size - i)
            return false;
        const qint64 segmentEnd = i + length;
        const uchar* body = data + i + 2;
        if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) {
            const ColourSegment kind = ColourSegmentKind(marker, body, length - 2);
            if (kind == kJfifSegment && picture.scans == 0)
                picture.jfif = true;
            else if (kind == kAdobeSegment && picture.scans == 0)
                picture.adobeTransform = body[kAdobeTransformAt];
            if (kind == kNoColourSegment || kind == kJfifSegment || kind == kAdobeSegment
                || (picture.colourSegments & kind) != 0) {
                i = segmentEnd;
                continue;
            }
            picture.colourSegments |= kind;
        } else if (!HoldsExactly(marker, body, length - 2)) {
            return false;
        }
        if (marker >= 0xC0 && marker <= 0xC2) {
            if (picture.hasFrame)
                return false;
            picture.hasFrame = true;
            picture.frame = {body[3] << 8 | body[4], body[1] << 8 | body[2]};
            picture.progressive = marker == 0xC2;
            picture.components = FrameComponents(body);
        } else if (marker == 0xDA && (!picture.hasFrame || !TakeScan(picture, body))) {
            return false;
        }
        picture.decoderBytes.append(char(0xFF));
        picture.decoderBytes.append(reinterpret_cast<const char*>(data + i - 1), length + 1);
        i = segmentEnd;
        if (marker == 0xDA) {
            const qint64 before = picture.decoderBytes.size();
            i = ReadPictureData(data, size, i, picture.decoderBytes);
            picture.pictureDataBytes += picture.decoderBytes.size() - before;
            ++picture.scans;
        }
    }
    return true;
}

// Whether a frame of the declared size can be a camera's picture whose picture data (after its scan headers)
// is `dataBytes` long. Huffman coding, the coding of every camera picture, spends at least one bit on each 8 x 8
// block of the picture (a baseline picture two, for each block of each component); a size whose blocks
// outnumber the data's bits cannot be there. A side beyond the largest picture's comes only from a damaged or forged
// header; the decoder would spend seconds and hundreds of megabytes on such a picture before its damage shows.
bool PlausibleCameraFrame(const JpegFrameHeader& header, qint64 dataBytes)
{
    if (header.width <= 0 || header.height <= 0 || header.width > platform::kMaxPictureSide
        || header.height > platform::kMaxPictureSide)
        return false;
    const qint64 blocks = qint64(header.width + 7) / 8 * ((header.height + 7) / 8);
    return blocks <= dataBytes * 8;
}

// The decoder rounds the width of the frame it allocates up to the alignment of its widest vector code (64
// bytes) before it compares the frame with its pixel limit.
constexpr int64_t kDecoderRowAlign = 64;

// The pixel limit for the decoder that lets it build the frame the check passed and nothing larger.
int64_t DecoderPixelLimit(const JpegFrameHeader& header)
{
    return FFALIGN(int64_t(header.width), kDecoderRowAlign) * header.height;
}

// The decoder's input is one packet, whose size, with the padding it needs, is an int.
static_assert(platform::kMaxPictureFileBytes <= INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE - 1);

// The bytes of the picture at `path`, read once. Empty when it is no regular file (a folder, a pipe, a socket or
// a device is never opened, so that nothing waits), cannot be read, holds nothing or is larger than any picture
// file (platform::kMaxPictureFileBytes).
QByteArray ReadPicture(const QString& path)
{
    QByteArray bytes;
    platform::ReadRegularFile(path, platform::kMaxPictureFileBytes, &bytes);
    return bytes;
}

// Reads the picture `bytes` before anything is decoded (ReadCheckedPicture); the failure when it is no JPEG
// picture as a camera writes it, its scans stop before its frame was sent in full, or it declares a size no
// camera frame has. On success `picture` holds the frame, its colours and the bytes the decoder is given, the
// colours told by an Adobe segment of their own (DecoderAdobeSegment) in place of the picture's.
DecodeFailure CheckPicture(const QByteArray& bytes, GrayFrame& frame, CheckedPicture& picture)
{
    if (!ReadCheckedPicture(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), picture)
        || !picture.hasFrame)
        return DecodeFailure::Unreadable;
    frame.sourceWidth = picture.frame.width;
    frame.sourceHeight = picture.frame.height;
    if (!SentInFull(picture))
        return DecodeFailure::Undecodable;
    picture.colours = ColoursOf(picture);
    picture.decoderBytes.insert(2, DecoderAdobeSegment(picture));
    if (!PlausibleCameraFrame(picture.frame, picture.pictureDataBytes))
        return DecodeFailure::ImpossibleSize;
    return DecodeFailure::None;
}

// The scaler writes whole blocks of pixels, past the end of a row that is not a multiple of its block: it
// scales into rows of this alignment, with room to spare after the last one.
constexpr int kScalerRowAlign = 64;

// The planar layout behind the decoder's full-range ("J") formats, and whether the format is one of them.
AVPixelFormat WithoutFullRangeAlias(AVPixelFormat format, bool& fullRange)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        fullRange = true;
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        fullRange = true;
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

// Whether a frame the decoder built in `format` holds the picture's colours as `colours` says: one plane for grey;
// luminance and chroma for YCbCr, and for YCCK beside its black; colour planes for RGB, and for CMYK (which the
// decoder turns into RGB) beside its black. A decoder that reads the colours otherwise builds another.
bool KeepsColours(ColourSpace colours, AVPixelFormat format)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (!descriptor)
        return false;
    const bool rgb = (descriptor->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    switch (colours) {
    case ColourSpace::Grey:
        return descriptor->nb_components == 1;
    case ColourSpace::YCbCr:
        return !rgb && descriptor->nb_components == 3;
    case ColourSpace::Rgb:
        return rgb && descriptor->nb_components == 3;
    case ColourSpace::Cmyk:
        return rgb && descriptor->nb_components == 4;
    case ColourSpace::Ycck:
        return !rgb && descriptor->nb_components == 4;
    case ColourSpace::Unknown:
        break;
    }
    return true;
}

// Receives the decoded picture; when the decoder holds it back, drains it.
int ReceivePicture(AVCodecContext* codec, AVFrame* picture)
{
    int rc = avcodec_receive_frame(codec, picture);
    if (rc == AVERROR(EAGAIN)) {
        avcodec_send_packet(codec, nullptr);
        rc = avcodec_receive_frame(codec, picture);
    }
    return rc;
}

// Decodes the picture that was checked (DecodeImageToGray): the decoder is given the checked bytes only, and
// builds no frame larger than the frame header declares.
DecodeFailure DecodeCheckedImage(GrayFrame& frame, const CheckedPicture& checked, int width, int height)
{
    const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!decoder)
        return DecodeFailure::Undecodable;
    const std::unique_ptr<AVCodecContext, CodecFreer> codec(avcodec_alloc_context3(decoder));
    if (!codec)
        return DecodeFailure::Undecodable;
    // A damaged or cut-off picture is an error, not a half-grey frame.
    codec->err_recognition |= AV_EF_EXPLODE;
    codec->max_pixels = DecoderPixelLimit(checked.frame);
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return DecodeFailure::Undecodable;

    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    const std::unique_ptr<AVFrame, FrameFreer> picture(av_frame_alloc());
    const QByteArray& bytes = checked.decoderBytes;
    if (!packet || !picture || av_new_packet(packet.get(), int(bytes.size())) < 0)
        return DecodeFailure::Undecodable;
    std::memcpy(packet->data, bytes.constData(), size_t(bytes.size()));
    const int sent = avcodec_send_packet(codec.get(), packet.get());
    if (sent < 0 || ReceivePicture(codec.get(), picture.get()) != 0)
        return DecodeFailure::Undecodable;
    if (picture->decode_error_flags != 0 || (picture->flags & AV_FRAME_FLAG_CORRUPT))
        return DecodeFailure::Undecodable;
    if (picture->width != checked.frame.width || picture->height != checked.frame.height)
        return DecodeFailure::Undecodable;
    if (!KeepsColours(checked.colours, static_cast<AVPixelFormat>(picture->format)))
        return DecodeFailure::Undecodable;

    // The decoder's own layout and range: a grey JPEG has one plane, and a JPEG's luminance spans 0 .. 255
    // unless the decoder says otherwise (it leaves the range unspecified for grey pictures).
    bool fullRange = picture->color_range != AVCOL_RANGE_MPEG;
    const AVPixelFormat sourceFormat = WithoutFullRangeAlias(static_cast<AVPixelFormat>(picture->format), fullRange);

    const int size = av_image_get_buffer_size(AV_PIX_FMT_GRAY8, width, height, 1);
    if (size <= 0 || width > INT_MAX - kScalerRowAlign)
        return DecodeFailure::Undecodable;
    const int stride = FFALIGN(width, kScalerRowAlign);
    const size_t scaledBytes = size_t(stride) * size_t(height + 1);
    const std::unique_ptr<uint8_t, BufferFreer> scaled(static_cast<uint8_t*>(av_mallocz(scaledBytes)));
    if (!scaled)
        return DecodeFailure::Undecodable;
    uint8_t* planes[4] = {scaled.get()};
    int strides[4] = {stride};

    const std::unique_ptr<SwsContext, ScalerFreer> scaler(sws_getContext(picture->width, picture->height, sourceFormat,
                                                                         width, height, AV_PIX_FMT_GRAY8,
                                                                         SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler)
        return DecodeFailure::Undecodable;
    int* inverseTable = nullptr;
    int* table = nullptr;
    int sourceRange = 0, targetRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(scaler.get(), &inverseTable, &sourceRange, &table, &targetRange, &brightness,
                                 &contrast, &saturation)
        >= 0) {
        sws_setColorspaceDetails(scaler.get(), inverseTable, fullRange ? 1 : 0, table, 1, brightness, contrast,
                                 saturation);
    }
    const int rows = sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, planes, strides);
    frame.pixels.assign(static_cast<size_t>(size), 0);
    for (int y = 0; y < height; ++y)
        std::memcpy(frame.pixels.data() + size_t(y) * size_t(width), scaled.get() + size_t(y) * size_t(stride),
                    size_t(width));

    frame.width = width;
    frame.height = height;
    frame.sourceWidth = picture->width;
    frame.sourceHeight = picture->height;
    return rows == height ? DecodeFailure::None : DecodeFailure::Undecodable;
}

}  // namespace

DecodeFailure DecodeImageToGray(GrayFrame& frame, const QString& path, int width, int height)
{
    frame = GrayFrame{};
    if (width <= 0 || height <= 0)
        return DecodeFailure::Undecodable;
    // The file is read once, and its picture is read segment by segment before the decoder is given the bytes
    // that were read: a picture no camera frame can be never reaches the decoder, even from a file changed
    // meanwhile, and the decoder finds nothing the check did not read.
    const QByteArray bytes = ReadPicture(path);
    if (bytes.isEmpty())
        return DecodeFailure::Unreadable;
    CheckedPicture picture;
    const DecodeFailure refused = CheckPicture(bytes, frame, picture);
    if (refused != DecodeFailure::None)
        return refused;
    return DecodeCheckedImage(frame, picture, width, height);
}
