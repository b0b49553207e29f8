// The report package installer: the report folder by line 7, the report
// list, keep-or-replace, and every way it ends early, always leaving an
// installed report and the report list as they were.

#include "InstallFixture.h"

#include "package/ReportPackageInstaller.h"
#include "platform/IniFile.h"
#include "ui/Abort.h"
#include "ui/CommonDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>

namespace orvo::test {
namespace {

class ReportInstallerTest : public InstallTest {
protected:
    // This is where a default description places vendas.rtm: the Padrao folder under Relatorios in
    // MATRIZ's data folder.
    QString defaultReport() const { return site("Base/Relatorios/Padrao/vendas.rtm"); }
    QString reportList() const { return site("Base/Conf/LoadFiles.Inf"); }

    // Writes a report already installed at the default place, creating its folders first. Its
    // default content "antigo" is what the failure checks expect to find afterwards.
    void writeExistingReport(const QByteArray &bytes = "antigo")
    {
        QDir().mkpath(QFileInfo(defaultReport()).absolutePath());
        QFile file(defaultReport());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST_F(ReportInstallerTest, ReportFolderAndListByTheDescription)
{
    struct Case {
        const char *folderLine;
        QString reportDir; // ReportDir of the company list; empty: <DataDir>/Conf
        QString folder;
        QString list;
    };
    const QList<Case> cases = {
        {"0", {}, site("Base/Relatorios/Padrao"), site("Base/Conf/LoadFiles.Inf")},
        {"1", {}, site("Base/Relatorios"), site("Base/Conf/LoadFiles.Inf")},
        {"7", {}, site("Base"), site("Base/Conf/LoadFiles.Inf")},
        {"0", site("Listas"), site("Base/Relatorios/Padrao"), site("Listas/LoadFiles.Inf")},
    };
    // Each case gets its own package name, r1 to r4.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folderLine);
        IniFile(site("Base/Conf/emp.inf")).WriteString("MATRIZ", "ReportDir", c.reportDir);
        // The list is deleted first, so the entry read back can only come from this case.
        QFile::remove(c.list);
        const ReportInstallation r = InstallReportPackage(
            *data, reportPackage(QStringLiteral("r%1.orvor").arg(++n), reportLines("0", c.folderLine)));
        EXPECT_EQ(r.outcome, ReportInstallation::Installed);
        EXPECT_EQ(readFile(c.folder + "/vendas.rtm"), "relatório");
        EXPECT_EQ(r.reportList, c.list);
        EXPECT_EQ(IniFile(c.list).ReadString("Relatorios", "Vendas"), c.folder + "/vendas.rtm");
    }
}

TEST_F(ReportInstallerTest, InstallLineAndKeepLine)
{
    // Line 6 other than 0: unpacked, nothing installed.
    EXPECT_EQ(InstallReportPackage(*data, reportPackage("a.orvor", reportLines("1"))).outcome,
              ReportInstallation::NotInstalled);
    EXPECT_FALSE(QFileInfo::exists(defaultReport()));
    EXPECT_FALSE(QFileInfo::exists(reportList()));

    // Line 8 "1": installed when absent...
    EXPECT_EQ(InstallReportPackage(*data, reportPackage("b.orvor", reportLines("0", "0", "1"))).outcome,
              ReportInstallation::Installed);
    EXPECT_EQ(readFile(defaultReport()), "relatório");
    // ...kept when present, with the list as it was.
    writeExistingReport("do cliente");
    IniFile(reportList()).WriteString("Relatorios", "Vendas", "anterior");
    EXPECT_EQ(InstallReportPackage(*data, reportPackage("c.orvor", reportLines("0", "0", "1"))).outcome,
              ReportInstallation::KeptExisting);
    EXPECT_EQ(readFile(defaultReport()), "do cliente");
    EXPECT_EQ(IniFile(reportList()).ReadString("Relatorios", "Vendas"), "anterior");
    // Anything else replaces it.
    EXPECT_EQ(InstallReportPackage(*data, reportPackage("d.orvor", reportLines("0", "0", "0"))).outcome,
              ReportInstallation::Installed);
    EXPECT_EQ(readFile(defaultReport()), "relatório");
    EXPECT_EQ(IniFile(reportList()).ReadString("Relatorios", "Vendas"), defaultReport());
}

TEST_F(ReportInstallerTest, FailuresLeaveTheReportAndTheListAsTheyWere)
{
    const QString packages = env.root() + "/packages/";
    struct Case {
        const char *name;
        std::function<QString()> prepare;
        QString message;
    };
    // Each variant breaks one line of the description. shortLines has 6 lines instead of 8. Index
    // 0 is the version, index 3 the program whose .cfg is looked up, and index 4 the report file
    // name.
    QStringList shortLines = reportLines();
    shortLines.resize(6);
    QStringList wrongVersion = reportLines();
    wrongVersion[0] = "1.1";
    QStringList notANumber = reportLines("x");
    QStringList otherProgram = reportLines();
    otherProgram[3] = "Outro.exe";
    QStringList outside = reportLines();
    outside[4] = "..\\..\\fora.rtm";
    const QList<Case> cases = {
        {"version 1.1", [&] { return reportPackage("v.orvor", wrongVersion); },
         JoinValues({"Não é possivel atualizar o arquivo", packages + "v.orvor",
                     " execute o download da versão mais recente do ", "Orvo Software Update",
                     "novamente ou entre em contato com a Orvo Sistemas"})},
        {"six lines", [&] { return reportPackage("l.orvor", shortLines); },
         JoinValues({"O arquivo DadosReport.txt do pacote", packages + "l.orvor", "não tem as 8 linhas necessárias"})},
        {"line 6 not a number", [&] { return reportPackage("n.orvor", notANumber); },
         JoinValues({"'x' não é um valor inteiro válido"})},
        {"no configuration file", [&] { return reportPackage("c.orvor", otherProgram); },
         JoinValues({"Operacao abortada\rNão encontrado arquivo de configuração\r" + env.winDir() + "/Outro.cfg"})},
        {"no data folder",
         [&] {
             IniFile(site("Base/Conf/emp.inf")).DeleteKey("MATRIZ", "DataDir");
             return reportPackage("d.orvor", reportLines());
         },
         JoinValues(
             {"Operacao abortada\rDiretório de dados (DataDir) não informado em\r" + site("Base/Conf/emp.inf")})},
        {"report name with folders", [&] { return reportPackage("f.orvor", outside, "fora.rtm"); },
         JoinValues({"Nome de arquivo inválido ->", "..\\..\\fora.rtm"})},
        {"report missing from the package",
         [&] { return reportPackage("m.orvor", reportLines(), "vendas.rtm", std::nullopt); },
         JoinValues({"Arquivo", "vendas.rtm", "não encontrado no pacote", packages + "m.orvor"})},
        {"description missing from the package",
         [&] {
             // A good package first: its description stays in U.
             InstallReportPackage(*data, reportPackage("bom.orvor", reportLines("1")));
             const QString path = packages + "sem.orvor";
             TArchiver archive;
             archive.SetFileName(path);
             archive.Open();
             archive.AddFile(stage("vendas.rtm", "novo"));
             archive.Close();
             return path;
         },
         JoinValues({"Arquivo DadosReport.txt não encontrado no pacote", packages + "sem.orvor"})},
        {"missing package", [&] { return packages + "nao-existe.orvor"; },
         JoinValues({"Arquivo não encontrado ->", packages + "nao-existe.orvor"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // DataDir is restored, since one case deletes it, the installed report is rewritten, and
        // the list is removed. The checks after the throw then show that a failure touched
        // neither.
        IniFile(site("Base/Conf/emp.inf")).WriteString("MATRIZ", "DataDir", site("Base"));
        writeExistingReport();
        QFile::remove(reportList());
        dialogs.clear();
        const QString package = c.prepare();
        EXPECT_THROW(InstallReportPackage(*data, package), EAbort);
        EXPECT_EQ(dialogs.lastText(), c.message);
        EXPECT_EQ(readFile(defaultReport()), "antigo");
        EXPECT_FALSE(QFileInfo::exists(reportList()));
    }
    EXPECT_FALSE(QFileInfo::exists(packages + "nao-existe.orvor"));
    // A report name with ".." must not escape the report folder, so fora.rtm is absent both at the
    // site root and under Relatorios.
    EXPECT_FALSE(QFileInfo::exists(site("fora.rtm")));
    EXPECT_FALSE(QFileInfo::exists(site("Base/Relatorios/fora.rtm")));
}

TEST_F(ReportInstallerTest, ReportInUseIsNeitherReplacedNorRecorded)
{
    writeExistingReport();
    const int fd = ::open(QFile::encodeName(defaultReport()).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // The exclusive flock is held across the install call. The report cannot be replaced, so the
    // install aborts before the list is written.
    EXPECT_THROW(InstallReportPackage(*data, reportPackage("a.orvor", reportLines())), EAbort);
    ::close(fd);
    EXPECT_TRUE(dialogs.lastText().contains(defaultReport()));
    EXPECT_TRUE(dialogs.lastText().contains("A operação não pode proseguir"));
    EXPECT_EQ(readFile(defaultReport()), "antigo");
    EXPECT_FALSE(QFileInfo::exists(reportList()));
}

} // namespace
} // namespace orvo::test
