#pragma once

#include "ui/UserInterface.h"

#include <cstdio>

namespace orvo {

// Messages go to standard error. Questions are answered by a preset answer
// (command-line flags), else at the terminal when standard input is one, else
// as if the dialog had been closed (the safe choice for unattended runs).
class ConsoleUserInterface : public UserInterface {
public:
    ConsoleUserInterface(FILE *in = stdin, FILE *out = stderr);

    // Answer used for every question that offers it (for example Yes for
    // "--yes"); nothing: ask at the terminal.
    void setPresetAnswer(std::optional<Answer> answer) { m_preset = answer; }
    // Whether questions may be asked at the terminal.
    void setInteractive(bool interactive) { m_interactive = interactive; }
    bool interactive() const { return m_interactive; }
    // Progress lines ("status") are printed only when verbose.
    void setShowStatus(bool show) { m_showStatus = show; }

    Answer ask(const Dialog &dialog) override;
    std::optional<QString> input(const InputRequest &request) override;
    std::optional<QString> chooseOpenFile(const OpenFileRequest &request) override;
    void status(const QString &text) override;

private:
    std::optional<QString> readLine(bool masked);

    FILE *m_in;
    FILE *m_out;
    std::optional<Answer> m_preset;
    bool m_interactive;
    bool m_showStatus = true;
};

} // namespace orvo
