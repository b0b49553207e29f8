#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace orvo {

// Windows file attributes and dates of archive entries on Linux.
//   read-only (1): the owner has no write permission
//   hidden (2):    the name begins with "."
//   system (4):    never
//   directory (16), archive (32): regular files
enum : std::int32_t {
    faReadOnly = 1,
    faHidden = 2,
    faSysFile = 4,
    faDirectory = 16,
    faArchive = 32,
};

std::int32_t fileAttributes(const QString &path);
// Restores the read-only attribute (owner write permission); hidden cannot
// be set and is ignored.
void setFileAttributes(const QString &path, std::int32_t attributes);
// Gives the owner write permission back, as clearing the read-only attribute.
void clearReadOnly(const QString &path);

// Local time as days since 1899-12-30 with the time of day as the fraction.
double dateTimeToDays(const QDateTime &local);
// Nothing for values outside years 1..9999 or not a number.
std::optional<QDateTime> daysToDateTime(double days);

// The file's modification time at the 2-second resolution of the MS-DOS file
// date; 0 when the file has no date that MS-DOS can hold (1980 to 2107).
double fileDateTime(const QString &path);
// Sets the modification time; false when the value is no valid date.
bool setFileDateTime(const QString &path, double days);

} // namespace orvo
