#pragma once

#include <QByteArray>
#include <QString>

namespace orvo {

// Windows-1252, the single-byte text of the archive format and of files made
// on Windows. Qt has no codec for it, so the 32 characters in which it
// differs from Latin-1 are mapped here.
QString fromWindows1252(const QByteArray &bytes);
// Characters that Windows-1252 cannot hold become "?"; *lossless tells
// whether any did.
QByteArray toWindows1252(const QString &text, bool *lossless = nullptr);
bool isRepresentableInWindows1252(const QString &text);

bool isValidUtf8(const QByteArray &bytes);

enum class TextEncoding { Utf8, Utf8WithBom, Windows1252 };

// Text files of unknown origin: UTF-8 when the bytes are valid UTF-8,
// Windows-1252 otherwise.
QString decodeText(const QByteArray &bytes, TextEncoding *detected = nullptr);
QByteArray encodeText(const QString &text, TextEncoding encoding);

} // namespace orvo
