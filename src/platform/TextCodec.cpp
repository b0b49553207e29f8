/*
 * Converts between bytes and text in UTF-8 and Windows-1252, and picks the encoding of bytes from
 * an unknown source. Decoding turns each byte into one character, through the table for 0x80..0x9F
 * and as Latin-1 elsewhere. Encoding reverses this with toByte, which returns -1 for any character
 * outside those ranges.
 */
#include "platform/TextCodec.h"

#include <QStringDecoder>

#include <array>

namespace orvo {

namespace {

// 0x80..0x9F; the five unassigned codes map to the control character of the
// same number, as Windows does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int toByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // A linear search over the 32 entries. U+0080 and U+009E are not in the table, so they give
    // -1.
    for (int i = 0; i < 32; ++i)
        if (kHigh[size_t(i)] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

QString fromWindows1252(const QByteArray &bytes)
{
    QString out;
    // One byte always gives one UTF-16 unit, so the result is sized once and filled in place.
    out.resize(bytes.size());
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray toWindows1252(const QString &text, bool *lossless)
{
    QByteArray out;
    out.reserve(text.size());
    bool ok = true;
    for (QChar c : text) {
        int b = toByte(c.unicode());
        if (b < 0) {
            ok = false;
            b = '?';
        }
        out.append(char(b));
    }
    if (lossless)
        *lossless = ok;
    return out;
}

bool isRepresentableInWindows1252(const QString &text)
{
    for (QChar c : text)
        if (toByte(c.unicode()) < 0)
            return false;
    return true;
}

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

QString decodeText(const QByteArray &bytes, TextEncoding *detected)
{
    // The BOM is checked first and left out of the text. Empty or ASCII-only bytes count as UTF-8.
    // A lone 0xE9 byte is not valid UTF-8, so it decodes through Windows-1252.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        if (detected)
            *detected = TextEncoding::Utf8WithBom;
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    }
    if (isValidUtf8(bytes)) {
        if (detected)
            *detected = TextEncoding::Utf8;
        return QString::fromUtf8(bytes);
    }
    if (detected)
        *detected = TextEncoding::Windows1252;
    return fromWindows1252(bytes);
}

QByteArray encodeText(const QString &text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8WithBom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Windows1252:
        // Characters Windows-1252 cannot hold become "?", and the caller is not told.
        return toWindows1252(text);
    case TextEncoding::Utf8:
        break;
    }
    return text.toUtf8();
}

} // namespace orvo
