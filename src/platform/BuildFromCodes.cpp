/*
 * Builds a text from integer codes by keeping only each code's low byte and decoding the bytes as
 * Windows-1252, so 0x141 and 0x41 give the same character.
 */
#include "platform/BuildFromCodes.h"

#include "platform/TextCodec.h"

#include <QByteArray>

namespace orvo {

QString BuildFromCodes(std::span<const qint32> Codes)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(Codes.size()));
    for (qint32 code : Codes)
        bytes += char(code & 0xFF);
    return fromWindows1252(bytes);
}

QString BuildFromCodes(std::initializer_list<qint32> Codes)
{
    return BuildFromCodes(std::span<const qint32>(Codes.begin(), Codes.size()));
}

} // namespace orvo
