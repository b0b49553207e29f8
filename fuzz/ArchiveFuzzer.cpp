// Fuzz target: arbitrary bytes as an archive file, opened, listed, checked and
// extracted (with and without the stored folders) into a temporary folder.
// Besides the sanitizers' findings, a file written anywhere but in the
// destination folder is a crash.
//
//   build-fuzz/fuzz/archive_fuzzer -max_total_time=300 fuzz/corpus/archive

#include "archive/TArchiver.h"
#include "ui/Abort.h"
#include "ui/UserInterface.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Questions are answered Yes (to go on through every entry), input boxes are
// cancelled (a missing segment or a password prompt ends the operation).
class FuzzUserInterface : public orvo::UserInterface {
public:
    orvo::Answer ask(const orvo::Dialog &dialog) override
    {
        for (const orvo::DialogButton &b : dialog.buttons)
            if (b.answer == orvo::Answer::Yes)
                return b.answer;
        return dialog.closeAnswer;
    }
    std::optional<QString> input(const orvo::InputRequest &) override { return std::nullopt; }
    std::optional<QString> chooseOpenFile(const orvo::OpenFileRequest &) override { return std::nullopt; }
};

struct Workspace {
    QTemporaryDir root;
    QString archive = root.path() + QStringLiteral("/in.OrvoSUpd");
    QString out = root.path() + QStringLiteral("/out");
    FuzzUserInterface ui;
    orvo::ScopedUi installed{ui};
};

void run(Workspace &w, bool restorePaths, orvo::TRestoreAction action)
{
    orvo::TArchiver a;
    a.SetLanguage(orvo::lgEnglish);
    a.SetFileName(w.archive);
    a.SetErrorAction(orvo::eaAsk);
    a.SetRestoreAction(action);
    orvo::TOptions options = a.Options();
    if (!restorePaths)
        options -= orvo::oRestorePath;
    a.SetOptions(options);
    a.OnRequestCryptKey = [](orvo::TArchiverRoot &, QString &key) { key = QStringLiteral("fuzz-password"); };
    a.SetExtractPath(w.out);
    a.SetSyncPlacedFiles(false); // throwaway files: no waiting for the disk
    try {
        a.Open();
        a.ListFiles();
        a.CheckFiles();
        a.ExtractFiles();
    } catch (const std::exception &) {
        // Every fault must end here, as an error with a message or the silent abort.
    }
    try {
        a.Close();
    } catch (const std::exception &) {
    }
}

// Everything in the temporary folder, at any depth, is the archive or lies
// in the destination folder; a link anywhere below it would let a later
// write escape, so none may point outside the destination either.
void checkNothingOutside(const Workspace &w)
{
    const QString root = w.root.path();
    const QString out = w.out + QLatin1Char('/');
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const bool inside = path == w.archive || path == w.out || path.startsWith(out);
        const bool linkOut = info.isSymLink() && !info.symLinkTarget().startsWith(out);
        if (!inside || linkOut) {
            std::fprintf(stderr, "written outside the destination: %s\n", qPrintable(path));
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Workspace *w = new Workspace;
    {
        QFile f(w->archive);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    run(*w, true, orvo::raOverwrite);
    checkNothingOutside(*w);
    run(*w, false, orvo::raAsk);
    checkNothingOutside(*w);
    QDir(w->out).removeRecursively();
    return 0;
}
