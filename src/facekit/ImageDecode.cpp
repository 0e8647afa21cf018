#include "facekit/ImageDecode.h"

#include <QByteArray>
#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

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
struct ParserCloser {
    void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
};
struct BufferFreer {
    void operator()(uint8_t* buffer) const { av_free(buffer); }
};

// The largest side of a camera frame: 8K video is 7680 x 4320, 8192 x 4320 in cinema, and the recorder's own
// cameras give at most 1920 x 1080. A larger side comes only from a damaged or forged header; the decoder
// would spend seconds and hundreds of megabytes on such a picture before its damage shows.
constexpr int kMaxCameraSide = 8192;

// The frame header of a JPEG picture: its marker and the size it declares.
struct JpegFrameHeader {
    uint8_t marker = 0;
    int width = 0;
    int height = 0;
};

// Reads every frame header (SOFn) of the JPEG picture `data`, walking its segments as a decoder finds them: a
// marker is 0xFF and a byte from 0xC0 to 0xFE, other bytes between two segments (the picture data after a scan
// header among them) are skipped up to the next marker. A file may hold several frame headers, and the decoder
// builds its frame from a later one: every one is read, to the file's end. None when the picture data (SOS) or
// its end (EOI) comes before the first; the walk ends at a frame header too short to declare a size.
std::vector<JpegFrameHeader> ReadFrameHeaders(const uchar* data, qint64 size)
{
    std::vector<JpegFrameHeader> headers;
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return headers;
    qint64 i = 2;
    while (i + 1 < size) {
        if (data[i] != 0xFF || data[i + 1] < 0xC0 || data[i + 1] == 0xFF) {
            ++i;
            continue;
        }
        const uint8_t marker = data[i + 1];
        i += 2;
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
            continue;  // markers without a segment
        if ((marker == 0xD9 || marker == 0xDA) && headers.empty())
            return headers;
        if (marker == 0xD9)
            continue;
        if (i + 2 > size)
            return headers;
        const int length = data[i] << 8 | data[i + 1];
        // Every SOFn but DHT (C4), JPG (C8) and DAC (CC), and the frame header of JPEG-LS (F7).
        const bool frame =
            (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) || marker == 0xF7;
        if (frame) {
            if (length < 8 || i + 7 > size)
                return headers;
            headers.push_back({marker, data[i + 5] << 8 | data[i + 6], data[i + 3] << 8 | data[i + 4]});
        } else if (length < 2) {
            return headers;
        }
        i += length;
    }
    return headers;
}

// Whether a frame of the declared size can be a camera's picture held in a file of `fileSize` bytes. Huffman
// coding, the coding of every camera picture, spends at least one bit on each 8 x 8 block of the picture (a
// baseline picture two, for each block of each component); a size whose blocks outnumber the file's bits
// cannot be there.
bool PlausibleCameraFrame(const JpegFrameHeader& header, qint64 fileSize)
{
    if (header.width <= 0 || header.height <= 0 || header.width > kMaxCameraSide || header.height > kMaxCameraSide)
        return false;
    const bool huffman = header.marker >= 0xC0 && header.marker <= 0xC3;  // sequential, progressive, lossless
    const qint64 blocks = qint64(header.width + 7) / 8 * ((header.height + 7) / 8);
    return !huffman || blocks <= fileSize * 8;
}

// The decoder rounds the width of the frame it allocates up to the alignment of its widest vector code (64
// bytes) before it compares the frame with its pixel limit.
constexpr int64_t kDecoderRowAlign = 64;

// The pixel limit for the decoder that lets it build every frame the check passed and nothing larger.
int64_t DecoderPixelLimit(const std::vector<JpegFrameHeader>& headers)
{
    int64_t limit = 0;
    for (const JpegFrameHeader& header : headers)
        limit = std::max(limit, FFALIGN(int64_t(header.width), kDecoderRowAlign) * header.height);
    return limit;
}

// The largest picture the decoder takes: its input is one packet, whose size, with the padding it needs, is
// an int.
constexpr qint64 kMaxPictureBytes = INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE - 1;

// The bytes of the picture at `path`, read once: as many as the file holds when it is opened. Empty when it
// cannot be opened, holds nothing (a pipe or a device, whose size is 0, among them) or is larger than the
// decoder takes.
QByteArray ReadPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    if (size <= 0 || size > kMaxPictureBytes)
        return {};
    return file.read(size);
}

// Reads the sizes the picture `bytes` declares, before anything is decoded; the failure when it is no JPEG
// picture or one of its frame headers declares a size no camera frame has. On success `maxPixels` is the
// largest frame the decoder may build.
DecodeFailure CheckDeclaredSize(const QByteArray& bytes, GrayFrame& frame, int64_t& maxPixels)
{
    const qint64 size = bytes.size();
    const std::vector<JpegFrameHeader> headers =
        ReadFrameHeaders(reinterpret_cast<const uchar*>(bytes.constData()), size);
    if (headers.empty())
        return DecodeFailure::Unreadable;
    const auto refused = std::find_if(headers.begin(), headers.end(), [size](const JpegFrameHeader& header) {
        return !PlausibleCameraFrame(header, size);
    });
    // The header that refused the picture, else the last one, the one the decoder builds its frame from.
    const JpegFrameHeader& reported = refused != headers.end() ? *refused : headers.back();
    frame.sourceWidth = reported.width;
    frame.sourceHeight = reported.height;
    if (refused != headers.end())
        return DecodeFailure::ImpossibleSize;
    maxPixels = DecoderPixelLimit(headers);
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

// Decodes the picture `bytes` whose declared size was checked (DecodeImageToGray); the decoder refuses a frame
// of more than `maxPixels` pixels.
DecodeFailure DecodeCheckedImage(GrayFrame& frame, const QByteArray& bytes, int width, int height, int64_t maxPixels)
{
    const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!decoder)
        return DecodeFailure::Undecodable;
    const std::unique_ptr<AVCodecContext, CodecFreer> codec(avcodec_alloc_context3(decoder));
    if (!codec)
        return DecodeFailure::Undecodable;
    // A damaged or cut-off picture is an error, not a half-grey frame.
    codec->err_recognition |= AV_EF_EXPLODE;
    // Whatever frame header the decoder goes by, it builds no frame larger than the check passed.
    codec->max_pixels = maxPixels;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return DecodeFailure::Undecodable;

    // The decoder is given the file's first picture, up to where a second one begins (a file may hold more than
    // one, and the first may lack its end marker) or to the file's end, as the parser of the format finds it.
    const std::unique_ptr<AVCodecParserContext, ParserCloser> parser(av_parser_init(AV_CODEC_ID_MJPEG));
    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    const std::unique_ptr<AVFrame, FrameFreer> picture(av_frame_alloc());
    if (!parser || !packet || !picture)
        return DecodeFailure::Undecodable;
    av_parser_parse2(parser.get(), codec.get(), &packet->data, &packet->size,
                     reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()), AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    if (packet->size == 0)
        av_parser_parse2(parser.get(), codec.get(), &packet->data, &packet->size, nullptr, 0, AV_NOPTS_VALUE,
                         AV_NOPTS_VALUE, 0);
    if (packet->size == 0)
        return DecodeFailure::Undecodable;
    // The packet points into the parser's or the caller's bytes; the decoder takes a copy of them.
    const int sent = avcodec_send_packet(codec.get(), packet.get());
    if (sent < 0 || ReceivePicture(codec.get(), picture.get()) != 0)
        return DecodeFailure::Undecodable;
    if (picture->decode_error_flags != 0 || (picture->flags & AV_FRAME_FLAG_CORRUPT))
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
    // The file is read once: the sizes its picture declares are checked on the bytes the decoder is then given,
    // so a picture no camera frame can be never reaches the decoder, even from a file changed meanwhile.
    const QByteArray bytes = ReadPicture(path);
    if (bytes.isEmpty())
        return DecodeFailure::Unreadable;
    int64_t maxPixels = 0;
    const DecodeFailure refused = CheckDeclaredSize(bytes, frame, maxPixels);
    if (refused != DecodeFailure::None)
        return refused;
    return DecodeCheckedImage(frame, bytes, width, height, maxPixels);
}
