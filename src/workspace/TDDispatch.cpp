#include "workspace/TD.h"

#include "platform/PathNames.h"

namespace orvo {

void TD::DispatchFile(const QString &FileName)
{
    // Extensions are compared exactly: "x.UPD" is not a script.
    const QString extension = ExtractFileExt(FileName);
    if (extension == QLatin1String(".upd")) {
        // An update script: its editor, then the databases it names.
        ScriptFileName = FileName;
        if (m_windows)
            m_windows->openScriptEditor(FileName);
        OpenWorkspace(ScriptFileName);
    } else if (extension == QLatin1String(".OrvoSUpd")) {
        // An update package: the installer works without the workspace.
        CloseWorkspace();
        if (m_windows)
            m_windows->openPackageInstaller(FileName);
    } else if (extension == QLatin1String(".dbu") && isDatabaseFile(FileName)) {
        // The catalogue itself: its windows, to work on its alterations.
        OpenCatalogue(FileName);
        if (m_windows)
            m_windows->openCatalogue();
    } else if (extension == QLatin1String(".dbu")) {
        // A database script: its databases, then an alteration run at once.
        OpenWorkspace(FileName);
        if (m_windows)
            m_windows->openAlterationRun();
    } else if (extension == QLatin1String(".orvor")) {
        // A report package.
        if (m_windows)
            m_windows->installReportPackage(FileName);
    }
}

} // namespace orvo
