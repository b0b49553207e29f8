/*
 * A test double for the user interface. It records each dialog, input and file request, and
 * answers them from queues the test fills beforehand, in order.
 */
#include "support/ScriptedUserInterface.h"

namespace orvo::test {

Answer ScriptedUserInterface::ask(const Dialog &dialog)
{
    Answer a = dialog.closeAnswer;
    // A single-button dialog does not consume a queued answer, so the queue stays aligned with the
    // dialogs that offer a choice.
    if (dialog.buttons.size() == 1) {
        a = dialog.buttons.front().answer; // a single button needs no script
    } else if (!m_answers.empty()) {
        a = m_answers.front();
        m_answers.pop_front();
    }
    dialogs.push_back({dialog, a});
    return a;
}

std::optional<QString> ScriptedUserInterface::input(const InputRequest &request)
{
    // The request is recorded first. An empty queue and a queued cancel both return nullopt.
    inputs.push_back(request);
    if (m_inputs.empty())
        return std::nullopt;
    auto v = m_inputs.front();
    m_inputs.pop_front();
    return v;
}

std::optional<QString> ScriptedUserInterface::chooseOpenFile(const OpenFileRequest &request)
{
    fileRequests.push_back(request);
    if (m_files.empty())
        return std::nullopt;
    auto v = m_files.front();
    m_files.pop_front();
    return v;
}

QStringList ScriptedUserInterface::texts() const
{
    QStringList out;
    for (const Shown &s : dialogs)
        out << s.dialog.text;
    return out;
}

QString ScriptedUserInterface::lastText() const
{
    return dialogs.empty() ? QString() : dialogs.back().dialog.text;
}

// Clears both what was recorded and any answers not yet used.
void ScriptedUserInterface::clear()
{
    dialogs.clear();
    inputs.clear();
    fileRequests.clear();
    statuses.clear();
    m_answers.clear();
    m_inputs.clear();
    m_files.clear();
}

} // namespace orvo::test
