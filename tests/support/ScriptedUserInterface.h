#pragma once

#include "ui/UserInterface.h"

#include <deque>
#include <vector>

namespace orvo::test {

// The user-interface seam for tests: records every dialog, input request and
// status line, and answers from queues filled by the test. A dialog met with
// an empty answer queue is answered as if it had been closed; an input or
// file request with an empty queue is cancelled.
class ScriptedUserInterface : public UserInterface {
public:
    struct Shown {
        Dialog dialog;
        Answer answer;
    };

    void answer(Answer a) { m_answers.push_back(a); }
    void enter(const QString &text) { m_inputs.push_back(text); }
    void cancelInput() { m_inputs.push_back(std::nullopt); }
    void chooseFile(const QString &path) { m_files.push_back(path); }
    void cancelFile() { m_files.push_back(std::nullopt); }

    Answer ask(const Dialog &dialog) override;
    std::optional<QString> input(const InputRequest &request) override;
    std::optional<QString> chooseOpenFile(const OpenFileRequest &request) override;
    void status(const QString &text) override { statuses.push_back(text); }
    void progress(qint64 done, qint64 total) override { lastProgress = {done, total}; }

    // Texts of the dialogs shown, in order.
    QStringList texts() const;
    // Text of the last dialog shown (empty when none).
    QString lastText() const;
    void clear();

    std::vector<Shown> dialogs;
    std::vector<InputRequest> inputs;
    std::vector<OpenFileRequest> fileRequests;
    QStringList statuses;
    std::pair<qint64, qint64> lastProgress{0, 0};

private:
    std::deque<Answer> m_answers;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<std::optional<QString>> m_files;
};

} // namespace orvo::test
