#pragma once

#include "ui/UserInterface.h"

namespace orvo {

// The desktop program's dialogs: modal message boxes, input boxes and the
// open dialog, parented to the active window.
class QtUserInterface : public UserInterface {
public:
    Answer ask(const Dialog &dialog) override;
    std::optional<QString> input(const InputRequest &request) override;
    std::optional<QString> chooseOpenFile(const OpenFileRequest &request) override;
    void status(const QString &text) override;
    void progress(qint64 done, qint64 total) override;
    void processEvents() override;
};

} // namespace orvo
