/*
 * Checks that `TD::DispatchFile` picks its window step from the file's extension and that the
 * comparison is exact and case-sensitive. Only a script becomes `ScriptFileName`, and with no
 * windows installed nothing at all happens. The fake windows class records each step as a line of
 * text, so the test can compare the whole sequence of calls. The other tests check a fresh data
 * module's empty state, the open dialog's filters, and how `prepareOpenDialog` chooses its filter
 * and folder from the disk serial.
 */
#include "support/ScriptedUserInterface.h"
#include "support/TestEnvironment.h"
#include "workspace/TD.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace orvo;

namespace {

// Records which window step of the dispatch ran.
class RecordingWindows : public DispatchWindows {
public:
    // Each override appends one line naming the step and its argument, so a wrong or repeated step
    // shows up as an extra or different line.
    void openScriptEditor(const QString &script) override { calls << QStringLiteral("editor ") + script; }
    void openPackageInstaller(const QString &package) override { calls << QStringLiteral("installer ") + package; }
    void openAlterationRun() override { calls << QStringLiteral("alteration"); }
    void installReportPackage(const QString &package) override { calls << QStringLiteral("report ") + package; }
    QStringList calls;
};

} // namespace

TEST(DispatchFile, ComparesTheExtensionExactly)
{
    test::ScriptedUserInterface dialogs;
    // The scripted dialogs are installed for this scope, so any message that dispatch shows is
    // recorded in `dialogs.dialogs` instead of being displayed.
    ScopedUi installed(dialogs);
    struct Case {
        QString path;
        QString call; // empty: nothing happens
    } cases[] = {
        {QStringLiteral("/x/s.upd"), QStringLiteral("editor /x/s.upd")},
        {QStringLiteral("/x/Pacote Novo.OrvoSUpd"), QStringLiteral("installer /x/Pacote Novo.OrvoSUpd")},
        {QStringLiteral("C:\\Upd\\p.OrvoSUpd"), QStringLiteral("installer C:\\Upd\\p.OrvoSUpd")},
        {QStringLiteral("/x/b.dbu"), QStringLiteral("alteration")},
        {QStringLiteral("/x/r.orvor"), QStringLiteral("report /x/r.orvor")},
        {QStringLiteral("/x/s.UPD"), QString()},
        {QStringLiteral("/x/s.Upd"), QString()},
        {QStringLiteral("/x/p.orvosupd"), QString()},
        {QStringLiteral("/x/p.OrvoSupd"), QString()}, // the open dialog's mask, not the extension
        {QStringLiteral("/x/b.DBU"), QString()},
        {QStringLiteral("/x/r.ORVOR"), QString()},
        {QStringLiteral("/x/s.upd.bak"), QString()},
        {QStringLiteral("/x.upd/semextensao"), QString()},
        {QStringLiteral("C:\\x.upd\\semextensao"), QString()},
        {QStringLiteral("/x/upd"), QString()},
        {QString(), QString()},
    };
    // Each case gets a fresh data module, so a `ScriptFileName` set by one case cannot carry over
    // into the next.
    for (const Case &c : cases) {
        TD data;
        RecordingWindows windows;
        data.setDispatchWindows(&windows);
        data.DispatchFile(c.path);
        // An empty expected call means no step at all; for example "/x/s.upd" must yield exactly
        // {"editor /x/s.upd"} and "/x/s.UPD" an empty list.
        EXPECT_EQ(windows.calls, c.call.isEmpty() ? QStringList() : QStringList{c.call}) << c.path.toStdString();
        // Only a script becomes the current script.
        EXPECT_EQ(data.ScriptFileName, c.call.startsWith(QLatin1String("editor")) ? c.path : QString());
    }
    EXPECT_TRUE(dialogs.dialogs.empty());

    // Without windows every branch opens nothing and says nothing.
    TD data;
    for (const char *path : {"/x/s.upd", "/x/p.OrvoSUpd", "/x/b.dbu", "/x/r.orvor"})
        data.DispatchFile(QString::fromLatin1(path));
    EXPECT_TRUE(dialogs.dialogs.empty());
}

TEST(DataModule, StartsEmptyWithTheOpenDialogsSettings)
{
    // The environment provides the application folder that `Dir.ApDir()` is expected to report.
    test::TestEnvironment env;
    TD data;
    EXPECT_FALSE(data.CompanyList);
    EXPECT_TRUE(data.ScriptFileName.isEmpty());
    EXPECT_TRUE(data.PackageName.isEmpty());
    EXPECT_FALSE(data.ScriptExtracted);
    EXPECT_FALSE(data.ExtractingAppFiles);
    EXPECT_EQ(data.Dir.ApDir(), env.apDir());
    // Both disk-information members start on drive "C".
    EXPECT_EQ(data.Disk.Drive(), QStringLiteral("C"));
    EXPECT_EQ(data.OrvoDiskInfo1.Drive(), QStringLiteral("C"));

    EXPECT_EQ(data.Abre.defaultSuffix, QStringLiteral("upd"));
    QStringList filter;
    // The filters are flattened into caption and mask pairs joined by "|", so order, captions and
    // masks are all compared in one string.
    for (const FileFilter &f : data.Abre.filters)
        filter << f.caption << f.mask;
    EXPECT_EQ(filter.join(QLatin1Char('|')),
              QStringLiteral("Script Atualizações|*.upd|Arquivo de Atualizações|*.OrvoSupd|DataBase Update|*.dbu|"
                             "Atualizacao Relatorios|*.orvor|Todos os Arquivos|*.*"));
}

TEST(DataModule, OpenDialogStartsOnPackagesOrOnTheWorkstationsScripts)
{
    test::TestEnvironment env;
    TD data;
    const QString updBase = env.apDir() + QStringLiteral("/Upd_Base");

    // No disk serial has been set yet, so the dialog starts on filter 2, the package entry of the
    // list above, and in Upd_Base itself.
    const OpenFileRequest &elsewhere = data.prepareOpenDialog();
    // The Scripts folder exists after the call even though the dialog did not start there.
    EXPECT_TRUE(QFileInfo(updBase + QStringLiteral("/Scripts")).isDir());
    EXPECT_EQ(elsewhere.filterIndex, 2);
    EXPECT_EQ(elsewhere.initialFolder, updBase);

    const QString serial = buildWorkstationSerial();
    // The workstation serial is 30 characters, all upper case.
    EXPECT_EQ(serial.size(), 30);
    EXPECT_EQ(serial, serial.toUpper());
    data.Disk.SetDiskSerial(serial); // this machine's disk reads as the workstation's
    const OpenFileRequest &workstation = data.prepareOpenDialog();
    // When the disk serial matches, the dialog starts on filter 1 (scripts) inside
    // Upd_Base/Scripts.
    EXPECT_EQ(workstation.filterIndex, 1);
    EXPECT_EQ(workstation.initialFolder, updBase + QStringLiteral("/Scripts"));

    data.Disk.SetDiskSerial(serial.toLower()); // compared exactly
    // The lower-case copy no longer matches, so the dialog falls back to filter 2.
    EXPECT_EQ(data.prepareOpenDialog().filterIndex, 2);
}
