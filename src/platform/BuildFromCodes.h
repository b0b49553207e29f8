#pragma once

#include <QString>

#include <initializer_list>
#include <span>

namespace orvo {

// A text built at run time from character codes, for texts the program does
// not keep as such in its file (the package key, the build workstation's disk
// serial): one character per code, from the code's low byte read as
// Windows-1252. No codes give an empty text.
QString BuildFromCodes(std::span<const qint32> Codes);
QString BuildFromCodes(std::initializer_list<qint32> Codes);

} // namespace orvo
