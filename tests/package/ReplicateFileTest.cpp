/*
 * Checks ReplicateFile, which copies one file into every company folder beside a given one, and
 * companyFolders, which lists those folders. The Replication fixture builds an App folder with
 * chosen subfolders under a temporary root, writes the source outside it with a fixed time, and
 * installs a scripted user interface so dialogs are recorded instead of shown. receivers then
 * reports which subfolders got Cadastro.dat. The cases cover which folders count, the
 * twenty-character name prefix, a locked target that aborts with an error dialog, a folder without
 * a name and a source already inside a company folder.
 */
#include "package/ReplicateFile.h"
#include "package/PackageTestSupport.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestEnvironment.h"
#include "ui/Abort.h"
#include "ui/CommonDialogs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace orvo;
using namespace orvo::test;

namespace {

// A fixed time that the copies must carry as their modification time.
const QDateTime kStamp(QDate(2023, 8, 1), QTime(8, 30, 0));

class Replication : public ::testing::Test {
protected:
    // An installation folder with the given folders; the file to replicate
    // comes from elsewhere.
    QString makeInstallation(const QStringList &folders)
    {
        const QString app = env.root() + "/App";
        for (const QString &f : folders)
            QDir().mkpath(app + "/" + f);
        return app;
    }
    // Written under "pacote", outside App, so the source itself is never counted as a receiver.
    QString source() { return writeStampedFile(env.path("pacote/Cadastro.dat"), "dados novos", kStamp); }
    QStringList receivers(const QString &app, const QStringList &folders)
    {
        QStringList got;
        for (const QString &f : folders)
            if (QFile::exists(app + "/" + f + "/Cadastro.dat"))
                got << f;
        return got;
    }

    TestEnvironment env;
    ScriptedUserInterface dialogs;
    // Declared after dialogs, so it is built after it and destroyed before it.
    ScopedUi installed{dialogs};
};

} // namespace

TEST_F(Replication, CopiesIntoEveryCompanyFolder)
{
    // Only names starting with "Base" in any letter case count: Dados and Bas do not, the hidden
    // .BaseOculta does not, and BaseX is made read-only below to be left out too.
    const QStringList folders = {"Base", "Base2", "BASE3", "BaseFilial", "Dados", "BaseX", ".BaseOculta", "Bas"};
    const QString app = makeInstallation(folders);
    QFile::setPermissions(app + "/BaseX", QFile::ReadOwner | QFile::ExeOwner); // read-only: no company
    QDir().mkpath(env.root() + "/Outra");
    QFile::link(env.root() + "/Outra", app + "/BaseLink"); // a link: no company
    const QString from = source();

    ReplicateFile(from, app + "/Base");
    // BaseLink is added to the checked names only to prove the linked folder got no copy.
    EXPECT_EQ(receivers(app, folders + QStringList{"BaseLink"}), (QStringList{"Base", "Base2", "BASE3", "BaseFilial"}));
    EXPECT_EQ(readBytes(app + "/Base2/Cadastro.dat"), QByteArray("dados novos"));
    EXPECT_EQ(modificationTime(app + "/BASE3/Cadastro.dat"), kStamp);
    EXPECT_TRUE(QFile::exists(from));
    EXPECT_TRUE(dialogs.dialogs.empty());
    EXPECT_EQ(companyFolders(app + "/Base"),
              (QStringList{app + "/Base", app + "/Base2", app + "/BASE3", app + "/BaseFilial"}));

    // The letter case of G does not matter either; a Windows path works too.
    EXPECT_EQ(companyFolders(app + "\\base"), companyFolders(app + "/Base"));
}

TEST_F(Replication, ThePrefixIsTwentyCharactersAtMost)
{
    // The given folder's name has 21 characters, so the prefix is "EmpresaFilialCentro0": ...02
    // and the 20-character folder match, while "EmpresaFilialCentr" (18 characters) is shorter
    // than the prefix and does not.
    const QStringList folders = {"EmpresaFilialCentro01", "EmpresaFilialCentro02", "EmpresaFilialCentro0",
                                 "EmpresaFilialCentr"};
    const QString app = makeInstallation(folders);
    ReplicateFile(source(), app + "/EmpresaFilialCentro01");
    EXPECT_EQ(receivers(app, folders),
              (QStringList{"EmpresaFilialCentro01", "EmpresaFilialCentro02", "EmpresaFilialCentro0"}));
}

TEST_F(Replication, AFileInUseStopsWithTheLockedFileMessage)
{
    const QStringList folders = {"Base", "Base2", "Base3"};
    const QString app = makeInstallation(folders);
    const QString busy = writeStampedFile(app + "/Base2/Cadastro.dat", "aberto", QDateTime::currentDateTime());
    // A separate descriptor holds an exclusive flock on Base2's file for the whole call; the
    // assertion makes sure the lock was really taken.
    const int holder = ::open(QFile::encodeName(busy).constData(), O_RDWR);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    EXPECT_THROW(ReplicateFile(source(), app + "/Base"), EAbort);
    ::close(holder);

    // Exactly one error dialog; Base was already copied when Base2 failed, and Base3 was never
    // tried, as the receivers check shows.
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    const Dialog &shown = dialogs.dialogs.front().dialog;
    EXPECT_EQ(shown.kind, DialogKind::Error);
    EXPECT_EQ(shown.sound, Sound::CriticalStop);
    EXPECT_EQ(shown.text,
              JoinValues({"Não é possível atualizar o arquivo \"", busy, "\"", "\r",
                          " 1º verifique se o arquivo esta sendo usado por algum computador na rede ou aberto na "
                          "maquina local",
                          "\r",
                          " 2º se nenhum computador esta usando o arquivo atual recomenda-se reinializar o servidor "
                          "ou o computador principal",
                          "\r", " A operação não pode proseguir"}));
    // The copy made before stays; nothing after the failure.
    EXPECT_EQ(receivers(app, folders), (QStringList{"Base", "Base2"}));
    // The locked file keeps its own bytes.
    EXPECT_EQ(readBytes(busy), QByteArray("aberto"));
}

TEST_F(Replication, AFolderWithoutNameIsRefused)
{
    const QString app = makeInstallation({"Base", "Dados"});
    // Both forms have an empty last element, one ending in a separator and one with no separator
    // at all, so each is refused the same way.
    for (const QString &folder : {app + "/Base/", QStringLiteral("Base")}) {
        dialogs.clear();
        EXPECT_THROW(ReplicateFile(source(), folder), EAbort);
        ASSERT_EQ(dialogs.dialogs.size(), 1u);
        EXPECT_EQ(dialogs.lastText(),
                  JoinValues({"Não é possível replicar o arquivo: a pasta das empresas não tem nome \"", folder, "\"",
                              "\r", " A operação não pode proseguir"}));
        // companyFolders returns nothing for such a folder, and no folder receives a copy.
        EXPECT_TRUE(companyFolders(folder).isEmpty());
    }
    EXPECT_EQ(receivers(app, {"Base", "Dados"}), QStringList());
}

TEST_F(Replication, AFolderHoldingTheSourceItselfIsLeftAlone)
{
    const QString app = makeInstallation({"Base", "Base2"});
    // The source sits in Base itself; Base is left as it is and Base2 still gets the copy, with no
    // dialog.
    const QString from = writeStampedFile(app + "/Base/Cadastro.dat", "dados novos", kStamp);
    ReplicateFile(from, app + "/Base");
    EXPECT_TRUE(dialogs.dialogs.empty());
    EXPECT_EQ(readBytes(from), QByteArray("dados novos"));
    EXPECT_EQ(readBytes(app + "/Base2/Cadastro.dat"), QByteArray("dados novos"));
}
