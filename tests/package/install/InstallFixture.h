#pragma once

#include "support/ScriptedUserInterface.h"
#include "support/TestEnvironment.h"
#include "workspace/TD.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace orvo::test {

// One item of an update package: its section in the script (the path on the
// building machine, here Windows paths), its flags, and the bytes the
// package ships under its bare name (none: the package lacks the file).
struct PackItem {
    QString path{};
    QString replicar{};
    QString dllDir{};
    std::optional<QByteArray> bytes = QByteArray("conteúdo");
};

// What goes into an update package besides its items.
struct PackOptions {
    std::optional<QByteArray> version = QByteArray("1.4\r\n"); // Dados.ver; none: no version file
    bool script = true;
    QString aplicativo = QStringLiteral("Vesk");
    QString aliasName{};      // [Information] AliasName
    QString dataBaseUpdate{}; // [Information] DataBaseUpdate
};

// A data module in a fresh folder set with a customer site:
//   WinDir/Vesk.cfg            [EmpDir] EmpDir = <site>/App/Base/Conf  (E)
//   <site>/App                 the base folder B
//   <site>/App/Base/Conf/emp.inf  companies MATRIZ (DataDir Base, DllDir
//                              <site>/App/Lib) and FILIAL (DataDir Base2)
//   <site>/App/Base, Base2, Dados, Lib
// and helpers that write update and report packages as the builder does.
class InstallTest : public ::testing::Test {
protected:
    InstallTest();
    ~InstallTest() override;

    QString site(const QString &relative = QString()) const;
    QString unpackFolder() const;
    QString scriptsFolder() const;

    // A file for a package, written under its bare name into a folder of its
    // own (each package gets fresh copies).
    QString stage(const QString &name, const QByteArray &bytes);
    // An archive with the files, in order, written by the data module's
    // Compact (encrypted with the package password, flat names).
    QString writePackage(const QString &name, const QStringList &files);
    // An update package: the shipped items, the script, Dados.ver.
    QString updatePackage(const QString &name, const QList<PackItem> &items, const PackOptions &options = {});
    // A report package: "DadosReport.txt" with the lines (CR LF) and the
    // report file, not encrypted; entries under their bare names.
    QString reportPackage(const QString &name, const QStringList &lines, const QString &reportName = "vendas.rtm",
                          const std::optional<QByteArray> &report = QByteArray("relatório"));
    // The eight lines of a report description: section Relatorios, key
    // Vendas, program Vesk.exe, report vendas.rtm, then lines 6 to 8.
    static QStringList reportLines(const QString &install = "0", const QString &folder = "0",
                                   const QString &keep = "0");

    static QByteArray readFile(const QString &path);
    // The text of the last dialog with its carriage returns as line breaks.
    QString lastMessage() const;

    TestEnvironment env;
    ScriptedUserInterface dialogs;
    ScopedUi installed{dialogs};
    std::unique_ptr<TD> data;

private:
    int m_packages = 0;
    QString m_stage;
};

} // namespace orvo::test
