#include "platform/TextCodePage.h"

#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <iconv.h>
#include <langinfo.h>
#include <vector>

#include <cerrno>

namespace platform {
namespace {

bool IsUtf8(const QByteArray& codeSet)
{
    const QByteArray cs = codeSet.toUpper();
    return cs.isEmpty() || cs == "UTF-8" || cs == "UTF8" || cs == "ANSI_X3.4-1968" || cs == "ASCII"
        || cs == "US-ASCII";
}

// The conversion descriptors of the running thread, one for each pair of character sets, opened on first use
// and kept until the thread ends: opening one costs more than most conversions of a setting. A descriptor
// carries the state of its conversion, so no other thread may use it.
class ThreadConverters {
public:
    ThreadConverters() = default;
    ThreadConverters(const ThreadConverters&) = delete;
    ThreadConverters& operator=(const ThreadConverters&) = delete;
    ~ThreadConverters()
    {
        for (const Converter& converter : m_converters)
            iconv_close(converter.cd);
    }

    // The descriptor from `from` to `to`, or (iconv_t)-1 when iconv knows no such conversion.
    iconv_t Get(const char* to, const char* from)
    {
        for (const Converter& converter : m_converters)
            if (converter.to == to && converter.from == from)
                return converter.cd;
        const iconv_t cd = iconv_open(to, from);
        if (cd != reinterpret_cast<iconv_t>(-1))
            m_converters.push_back({to, from, cd});
        return cd;
    }

private:
    struct Converter {
        QByteArray to;
        QByteArray from;
        iconv_t cd;
    };
    std::vector<Converter> m_converters;
};

// Runs iconv over the input; an input unit that cannot be converted is replaced by `replacement`
// (written in the target set) and skipped (`skip` bytes).
QByteArray Convert(const char* to, const char* from, const QByteArray& in, const QByteArray& replacement,
                   int skip)
{
    thread_local ThreadConverters converters;
    const iconv_t cd = converters.Get(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QByteArray();
    // Whatever the last conversion left (a shift state), this one starts from the initial state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QByteArray out;
    out.reserve(in.size() * 2 + 16);
    char* inPtr = const_cast<char*>(in.constData());
    size_t inLeft = size_t(in.size());
    char buf[512];
    while (inLeft > 0) {
        char* outPtr = buf;
        size_t outLeft = sizeof(buf);
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buf, int(sizeof(buf) - outLeft));
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: one unit that cannot be carried over.
            out.append(replacement);
            const size_t step = std::min(inLeft, size_t(skip));
            inPtr += step;
            inLeft -= step;
        }
    }
    return out;
}

}  // namespace

QByteArray LocaleCodeSet()
{
    const char* cs = nl_langinfo(CODESET);
    return cs ? QByteArray(cs) : QByteArray();
}

QByteArray ToCodeSet(const QString& text, const QByteArray& codeSet)
{
    if (IsUtf8(codeSet)) {
        // Lone surrogates cannot be carried either.
        QString clean = text;
        for (int i = 0; i < clean.size(); ++i) {
            const QChar c = clean.at(i);
            if (c.isHighSurrogate() && i + 1 < clean.size() && clean.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            if (c.isSurrogate())
                clean[i] = QLatin1Char('?');
        }
        return clean.toUtf8();
    }
    // UTF-32 input: one unit is four bytes, so a character that does not fit is skipped whole.
    const QList<uint> ucs4 = text.toUcs4();
    QByteArray in(reinterpret_cast<const char*>(ucs4.constData()), int(ucs4.size() * 4));
    return Convert(codeSet.constData(), "UTF-32LE", in, QByteArray("?"), 4);
}

QString FromUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString FromCodeSet(const QByteArray& bytes, const QByteArray& codeSet)
{
    if (IsUtf8(codeSet))
        return FromUtf8(bytes);
    const QByteArray utf16 = Convert("UTF-16LE", codeSet.constData(), bytes, QByteArray("?\0", 2), 1);
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), int(utf16.size() / 2));
}

QByteArray ToLocal8(const QString& text) { return ToCodeSet(text, LocaleCodeSet()); }

QString FromLocal8(const QByteArray& bytes) { return FromCodeSet(bytes, LocaleCodeSet()); }

QByteArray Utf8Prefix(const QByteArray& bytes, qsizetype maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    const auto continuation = [](char c) { return (uchar(c) & 0xC0) == 0x80; };
    qsizetype n = std::max<qsizetype>(maxBytes, 0);
    qsizetype start = n;  // first byte of the character that the cut falls into
    for (int back = 0; back < 3 && start > 0 && continuation(bytes[start]); ++back)
        --start;
    if (start < n && (uchar(bytes[start]) & 0xC0) == 0xC0)
        n = start;
    return bytes.left(n);
}

}  // namespace platform
