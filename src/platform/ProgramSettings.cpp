/*
 * Reads the program's settings file; every getter opens a fresh IniFile on it, so each call
 * reflects the file as it is on disk at that moment.
 */
#include "platform/ProgramSettings.h"

#include "platform/IniFile.h"

#include <QStandardPaths>

namespace orvo {

namespace {
const QString kDrives = QStringLiteral("Drives");
const QString kSnapshots = QStringLiteral("Copias");
} // namespace

QString ProgramSettings::fileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/orvo-software-update/settings.ini");
}

QString ProgramSettings::driveFolder(QChar letter)
{
    return IniFile(fileName()).ReadString(kDrives, QString(letter));
}

QList<std::pair<QChar, QString>> ProgramSettings::drives()
{
    IniFile ini(fileName());
    QList<std::pair<QChar, QString>> out;
    for (const QString &key : ini.ReadSection(kDrives)) {
        // Only single-letter keys count; the letter is returned in upper case and a letter with an
        // empty folder is left out.
        if (key.size() != 1 || !key.at(0).isLetter())
            continue;
        const QString folder = ini.ReadString(kDrives, key);
        if (!folder.isEmpty())
            out.append({key.at(0).toUpper(), folder});
    }
    return out;
}

int ProgramSettings::snapshotsToKeep()
{
    bool ok = false;
    const int keep = IniFile(fileName()).ReadString(kSnapshots, QStringLiteral("Manter")).trimmed().toInt(&ok);
    // A value such as "0", "-2" or "x" falls back to 5.
    return ok && keep >= 1 ? keep : 5;
}

QString ProgramSettings::snapshotsFolder()
{
    return IniFile(fileName()).ReadString(kSnapshots, QStringLiteral("Pasta")).trimmed();
}

bool ProgramSettings::restoreOnFailure()
{
    // Only "S" or "s", with blanks around allowed, turns it on.
    return IniFile(fileName()).ReadString(kSnapshots, QStringLiteral("RestaurarEmFalha")).trimmed().toUpper()
        == QLatin1String("S");
}

} // namespace orvo
