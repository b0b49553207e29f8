#pragma once

#include "ui/ConsoleUserInterface.h"
#include "ui/OrvoError.h"
#include "ui/UserInterface.h"

namespace orvo::cli {

// The person of an installing command. Without a terminal the console
// answers a prompt (the archive's password prompt of an encrypted report
// package) with a cancel, which ends the installation silently; this says
// what was asked instead. Everything else goes to the console as it is.
class PromptsNeedTerminal : public UserInterface {
public:
    PromptsNeedTerminal() : m_console(ui()), m_installed(*this) {}

    Answer ask(const Dialog &dialog) override { return m_console.ask(dialog); }
    std::optional<QString> input(const InputRequest &request) override
    {
        const auto *console = dynamic_cast<const ConsoleUserInterface *>(&m_console);
        if (console && !console->interactive())
            throw Error(QStringLiteral("%1 (no terminal to answer)").arg(request.prompt));
        return m_console.input(request);
    }
    std::optional<QString> chooseOpenFile(const OpenFileRequest &request) override
    {
        return m_console.chooseOpenFile(request);
    }
    void status(const QString &text) override { m_console.status(text); }
    void progress(qint64 done, qint64 total) override { m_console.progress(done, total); }
    void processEvents() override { m_console.processEvents(); }

private:
    UserInterface &m_console;
    ScopedUi m_installed;
};

} // namespace orvo::cli
