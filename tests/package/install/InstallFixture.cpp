/*
 * Builds the InstallTest fixture. The constructor lays down a customer site: Vesk.cfg in WinDir
 * pointing at Base/Conf, the folder tree, and an emp.inf with MATRIZ and FILIAL. The helpers stage
 * files and pack them into update or report archives. Each package call increments m_packages, so
 * its files are staged in a fresh stageN folder. Update packages go through the data module's
 * Compact archiver, while report packages use a standalone TArchiver.
 */
#include "InstallFixture.h"

#include "platform/IniFile.h"
#include "platform/PathNames.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvo::test {

InstallTest::InstallTest() : data(std::make_unique<TD>())
{
    // WinDir has to exist before Vesk.cfg can be written into it.
    QDir().mkpath(env.winDir());
    // Written as on Windows: C: is the root folder here.
    IniFile(env.winDir() + "/Vesk.cfg")
        .WriteString("EmpDir", "EmpDir", "C:" + QString(site("Base/Conf")).replace('/', '\\'));
    // Creates the data folders in advance so companies and installs have somewhere to write.
    for (const char *folder : {"Base/Conf", "Base2", "Dados", "Lib"})
        QDir().mkpath(site(QString::fromLatin1(folder)));
    IniFile companies(site("Base/Conf/emp.inf"));
    companies.WriteString("MATRIZ", "DataDir", site("Base"));
    companies.WriteString("MATRIZ", "DllDir", site("Lib"));
    companies.WriteString("FILIAL", "DataDir", site("Base2"));
}

InstallTest::~InstallTest()
{
    // Destroys the data module in the destructor body, before env and the UI members are torn
    // down.
    data.reset();
}

QString InstallTest::site(const QString &relative) const
{
    // An empty argument returns the App folder itself; anything else is joined beneath it.
    const QString app = env.root() + "/site/App";
    return relative.isEmpty() ? app : app + "/" + relative;
}

QString InstallTest::unpackFolder() const
{
    return env.localAppData() + "/Orvo_Software_Update";
}

QString InstallTest::scriptsFolder() const
{
    return env.apDir() + "/Upd_Base/Scripts";
}

QString InstallTest::stage(const QString &name, const QByteArray &bytes)
{
    // Files are written flat under their bare names into the current package's stage folder, which
    // is created on demand.
    const QString path = m_stage + "/" + name;
    QDir().mkpath(m_stage);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

QString InstallTest::writePackage(const QString &name, const QStringList &files)
{
    const QString path = env.root() + "/packages/" + name;
    QDir().mkpath(env.root() + "/packages");
    // Removing any earlier archive of this name means the result holds only the files listed in
    // this call.
    QFile::remove(path);
    TArchiver &compact = data->Compact;
    compact.SetFileName(path);
    compact.Open();
    for (const QString &file : files)
        compact.AddFile(file);
    compact.Close();
    return path;
}

QString InstallTest::updatePackage(const QString &name, const QList<PackItem> &items, const PackOptions &options)
{
    // A new stageN folder per package, so the files of one package never mix with those of
    // another.
    m_stage = env.root() + QStringLiteral("/stage%1").arg(++m_packages);
    QStringList files;
    QByteArray script =
        "[Information]\r\nCompatedFileName=Pacote\r\nAplicativo=" + options.aplicativo.toUtf8() + "\r\n";
    if (!options.aliasName.isEmpty())
        script += "AliasName=" + options.aliasName.toUtf8() + "\r\n";
    if (!options.dataBaseUpdate.isEmpty())
        script += "DataBaseUpdate=" + options.dataBaseUpdate.toUtf8() + "\r\n";
    for (const PackItem &item : items) {
        // Every item writes all three keys, with TmpDataBase always empty.
        script += "[" + item.path.toUtf8() + "]\r\nReplicar=" + item.replicar.toUtf8()
            + "\r\nTmpDataBase=\r\nDllDir=" + item.dllDir.toUtf8() + "\r\n";
        // An item with no bytes still gets its section but ships no file.
        if (item.bytes)
            files << stage(ExtractFileName(item.path), *item.bytes);
    }
    // The script and Dados.ver are added after the items, each only when its option asks for it.
    if (options.script)
        files << stage("Vesk.upd", script);
    if (options.version)
        files << stage("Dados.ver", *options.version);
    return writePackage(name, files);
}

QString InstallTest::reportPackage(const QString &name, const QStringList &lines, const QString &reportName,
                                   const std::optional<QByteArray> &report)
{
    m_stage = env.root() + QStringLiteral("/stage%1").arg(++m_packages);
    // The lines are joined with CRLF, given a trailing CRLF, and encoded as Windows-1252 before
    // staging.
    QStringList files{stage("DadosReport.txt", toWindows1252(lines.join("\r\n") + "\r\n"))};
    if (report)
        files << stage(reportName, *report);
    const QString path = env.root() + "/packages/" + name;
    QDir().mkpath(env.root() + "/packages");
    TArchiver archive;
    archive.SetFileName(path);
    archive.Open();
    for (const QString &file : files)
        archive.AddFile(file);
    archive.Close();
    return path;
}

QStringList InstallTest::reportLines(const QString &install, const QString &folder, const QString &keep)
{
    // Eight lines in a fixed order; only the last three vary, and each defaults to "0".
    return {"1.0", "Vendas", "Relatorios", "C:\\Vesk\\Vesk.exe", "vendas.rtm", install, folder, keep};
}

QByteArray InstallTest::readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so a missing file fails any comparison
    // with real content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString InstallTest::lastMessage() const
{
    // Converts the carriage returns of the last dialog into line breaks, via displayText.
    return displayText(dialogs.lastText());
}

} // namespace orvo::test
