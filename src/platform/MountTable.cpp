/*
 * Turns mountinfo text into MountEntry records, decoding escaped names, and answers questions
 * about them: which mount holds a path, what label a block device has among the by-label links,
 * and whether a device's disk is removable.
 */
#include "platform/MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvo {

namespace {

// mountinfo writes blanks, tabs, new lines and backslashes in names as "\ooo".
QString unescapeOctal(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // A backslash followed by three octal digits becomes one byte: "\040" gives 32, a blank.
        // Anything else is copied as is.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = true;
            for (char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out += char(digits.toInt(nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += c;
    }
    // The bytes are read as UTF-8, so escaped bytes of one multibyte character join up again.
    return QString::fromUtf8(out);
}

// udev writes the unsafe characters of labels as "\xHH".
QString unescapeHex(const QString &name)
{
    QByteArray in = name.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A backslash, "x" and two hex digits become one byte; the result is read as UTF-8 as in
        // unescapeOctal.
        if (in.at(i) == '\\' && i + 3 < in.size() && in.at(i + 1) == 'x') {
            bool ok = false;
            const int value = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += in.at(i);
    }
    return QString::fromUtf8(out);
}

bool contains(const QString &mountPoint, const QString &path)
{
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The character after the prefix must be "/": "/mnt/data" holds "/mnt/data/x" but not
    // "/mnt/database".
    return path == mountPoint || (path.startsWith(mountPoint) && path.at(mountPoint.size()) == QLatin1Char('/'));
}

} // namespace

std::vector<MountEntry> parseMountInfo(const QByteArray &text)
{
    std::vector<MountEntry> mounts;
    for (const QByteArray &line : text.split('\n')) {
        // simplified collapses runs of blanks, so fields split on single blanks; escaped names
        // hold no raw blanks.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const qsizetype dash = fields.indexOf(QByteArray("-"), 6);
        if (dash < 0 || dash + 1 >= fields.size())
            continue;
        MountEntry e;
        e.device = QString::fromLatin1(fields.at(2));
        e.mountPoint = unescapeOctal(fields.at(4));
        e.fsType = unescapeOctal(fields.at(dash + 1));
        e.source = dash + 2 < fields.size() ? unescapeOctal(fields.at(dash + 2)) : QString();
        if (e.mountPoint.startsWith(QLatin1Char('/')))
            mounts.push_back(e);
    }
    return mounts;
}

std::vector<MountEntry> currentMounts()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseMountInfo(file.readAll());
}

std::optional<MountEntry> mountOf(const std::vector<MountEntry> &mounts, const QString &path)
{
    std::optional<MountEntry> best;
    for (const MountEntry &m : mounts) {
        if (!contains(m.mountPoint, path))
            continue;
        // The ">=" lets a later entry on the same point replace an earlier one.
        if (!best || m.mountPoint.size() >= best->mountPoint.size())
            best = m;
    }
    return best;
}

QString volumeLabelOf(const QString &source, const QString &byLabelFolder)
{
    if (!source.startsWith(QLatin1Char('/')))
        return QString();
    // The source and each by-label link are resolved to their real device node and compared; a
    // source that cannot be resolved has no label.
    const QString device = QFileInfo(source).canonicalFilePath();
    if (device.isEmpty())
        return QString();
    const QFileInfoList links =
        QDir(byLabelFolder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links)
        if (link.canonicalFilePath() == device)
            return unescapeHex(link.fileName());
    return QString();
}

bool isRemovableDevice(const QString &device, const QString &sysDevBlockFolder)
{
    if (device.isEmpty() || device.startsWith(QLatin1String("0:")))
        return false; // no block device behind it
    QString folder = QFileInfo(sysDevBlockFolder + QLatin1Char('/') + device).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    // A partition has no "removable" of its own: its disk is the parent folder.
    for (int level = 0; level < 2 && !folder.isEmpty(); ++level) {
        QFile file(folder + QStringLiteral("/removable"));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll().trimmed() == "1";
        folder = QFileInfo(folder).absolutePath();
    }
    return false;
}

} // namespace orvo
