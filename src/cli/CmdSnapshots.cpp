// orvo snapshots and orvo restore: the snapshots a run keeps of each company
// database before changing it, listed and put back.

#include "alter/SiteSnapshots.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "platform/SiteLock.h"
#include "platform/TOrvoDir.h"

#include <QLocale>

#include <cstring>

namespace orvo::cli {

namespace {

QString stamp(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A moment as the list prints it ("2024-11-05 09:12:40"), with a "T" or
// without seconds; a day alone is the end of that day.
QDateTime parseMoment(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm"}) {
        const QDateTime when = QDateTime::fromString(t, QString::fromLatin1(format));
        if (when.isValid())
            return format[std::strlen(format) - 1] == 's' ? when.addMSecs(999) : when.addMSecs(59999);
    }
    const QDate day = QDate::fromString(t, Qt::ISODate);
    if (day.isValid())
        return QDateTime(day, QTime(23, 59, 59, 999));
    throw UsageError(QStringLiteral("--at takes a time as YYYY-MM-DD[ HH:MM[:SS]], not %1").arg(text));
}

} // namespace

int runSnapshots(const QStringList &args)
{
    QCommandLineParser parser;
    parseArguments(parser, args, 0, 1);
    const QString filter = parser.positionalArguments().value(0);
    const SiteSnapshots snapshots = SiteSnapshots::ofSite(TOrvoDir::currentApDir());
    const QList<DatabaseSnapshot> list = snapshots.list(filter);
    if (list.isEmpty()) {
        out(QStringLiteral("no snapshots%1 in %2\n")
                .arg(filter.isEmpty() ? QString() : QStringLiteral(" of ") + filter, snapshots.folder()));
        return ExitOk;
    }
    for (const DatabaseSnapshot &s : list)
        out(QStringList{stamp(s.quando), s.empresa.isEmpty() ? QStringLiteral("-") : s.empresa, s.banco,
                        QLocale::c().formattedDataSize(s.tamanho, 1, QLocale::DataSizeTraditionalFormat), s.motivo,
                        s.arquivo}
                .join(QLatin1Char('\t'))
            + QLatin1Char('\n'));
    return ExitOk;
}

int runRestore(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption atOption(QStringLiteral("at"),
                                      QStringLiteral("the newest snapshot taken at or before this time"),
                                      QStringLiteral("TIME"));
    parser.addOption(atOption);
    parseArguments(parser, args, 1, 1);
    std::optional<QDateTime> at;
    if (parser.isSet(atOption))
        at = parseMoment(parser.value(atOption));
    const QString database = parser.positionalArguments().at(0);
    const QString programFolder = TOrvoDir::currentApDir();
    // Not while an installation or a run changes the databases.
    SiteLock site(programFolder);
    SiteSnapshots snapshots = SiteSnapshots::ofSite(programFolder);
    const DatabaseSnapshot restored = snapshots.restore(database, at);
    out(QStringLiteral("restored %1 from the snapshot of %2 (%3)\n")
            .arg(restored.banco, stamp(restored.quando), restored.arquivo));
    // The newest one is the database as it was before this restore.
    const QList<DatabaseSnapshot> kept = snapshots.list(restored.banco);
    if (!kept.isEmpty() && kept.back().motivo == QLatin1String("antes de restaurar"))
        out(QStringLiteral("the database as it was is kept as the snapshot of %1 (%2)\n")
                .arg(stamp(kept.back().quando), kept.back().arquivo));
    return ExitOk;
}

} // namespace orvo::cli
