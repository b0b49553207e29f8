/*
 * Maps Linux file metadata to the archive's Windows-style attribute bits and day-count dates, and
 * back. fileAttributes and setFileAttributes turn owner write permission into the read-only bit
 * and back. fileDateTime reads the modification time, drops odd seconds and converts it with
 * dateTimeToDays. setFileDateTime goes the other way through daysToDateTime.
 */
#include "archive/ArchiveFileInfo.h"

#include "platform/PathNames.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace orvo {

namespace {

// Day zero of the format: the value 0.0 is midnight at its start.
const QDate kDayZero(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 86400000;

} // namespace

std::int32_t fileAttributes(const QString &path)
{
    const QFileInfo info(path);
    std::int32_t attributes = 0;
    if (info.isDir())
        attributes |= faDirectory;
    else if (info.isFile())
        attributes |= faArchive;
    // Only owner write is checked; group and other permissions play no part in read-only.
    if (!(info.permissions() & QFileDevice::WriteOwner))
        attributes |= faReadOnly;
    if (ExtractFileName(path).startsWith(QLatin1Char('.')))
        attributes |= faHidden;
    return attributes;
}

void setFileAttributes(const QString &path, std::int32_t attributes)
{
    QFile::Permissions permissions = QFile::permissions(path);
    // Setting read-only removes write for every class, while clearing it gives back only owner and
    // user write, so group and other write stay off.
    if (attributes & faReadOnly)
        permissions &=
            ~(QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    else
        permissions |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    QFile::setPermissions(path, permissions);
}

void clearReadOnly(const QString &path)
{
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
}

double dateTimeToDays(const QDateTime &local)
{
    const qint64 days = kDayZero.daysTo(local.date());
    // At 1899-12-29 06:00, days is -1 and fraction 0.25, giving -1.25; at 1900-01-01 12:00, 2 and
    // 0.5 give 2.5.
    const double fraction = double(local.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
    // Before day zero the fraction counts away from zero, as in the format.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

std::optional<QDateTime> daysToDateTime(double days)
{
    // NaN, infinities and values outside the header's year range are rejected before any
    // conversion to integers.
    if (!std::isfinite(days) || days < -693593.0 || days >= 2958466.0)
        return std::nullopt;
    const double whole = std::trunc(days);
    // The magnitude is taken because negative values keep the time as a fraction away from zero:
    // -1.25 gives whole -1 and fraction 0.25, so 06:00.
    const double fraction = std::fabs(days - whole);
    qint64 msecs = std::llround(fraction * double(kMsecsPerDay));
    qint64 dayCount = qint64(whole);
    // Rounding can reach a whole day (a fraction just under 1 gives 86400000 ms). That day carries
    // into the count in the sign's direction, keeping the time within what QTime accepts.
    if (msecs >= kMsecsPerDay) {
        msecs -= kMsecsPerDay;
        dayCount += days >= 0 ? 1 : -1;
    }
    const QDate date = kDayZero.addDays(dayCount);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

double fileDateTime(const QString &path)
{
    const QDateTime modified = QFileInfo(path).lastModified().toLocalTime();
    // A missing or out-of-range date yields 0, which setFileDateTime treats as no date.
    if (!modified.isValid() || modified.date().year() < 1980 || modified.date().year() > 2107)
        return 0;
    const QTime t = modified.time();
    // Clearing bit 0 rounds the seconds down to even, so 10:15:37 becomes 10:15:36; milliseconds
    // are dropped.
    const QDateTime dos(modified.date(), QTime(t.hour(), t.minute(), t.second() & ~1));
    return dateTimeToDays(dos);
}

bool setFileDateTime(const QString &path, double days)
{
    // 0 is the no-date value, so nothing is written and false is returned.
    if (days == 0)
        return false;
    const std::optional<QDateTime> local = daysToDateTime(days);
    if (!local)
        return false;
    QFile file(path);
    // ExistingOnly keeps a missing file from being created; a file without write access fails to
    // open and gives false.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return false;
    return file.setFileTime(*local, QFileDevice::FileModificationTime);
}

} // namespace orvo
