#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvo {

// The one way the core reaches the person. The desktop program installs a Qt
// implementation, the command-line companion a console one, tests a scripted
// one that records every message and answers from a queue.

enum class DialogKind { Information, Warning, Error, Confirmation };
enum class Answer { Ok, Yes, YesToAll, No, Cancel };
enum class Sound { None, Beep, CriticalStop };

struct DialogButton {
    Answer answer;
    QString text; // as shown, with its "&" accelerator
};

struct Dialog {
    DialogKind kind = DialogKind::Information;
    QString caption;
    // Message text; a carriage return starts a new line.
    QString text;
    std::vector<DialogButton> buttons; // the first one is the default
    Sound sound = Sound::None;
    // Answer given when the dialog is closed without choosing a button.
    Answer closeAnswer = Answer::Cancel;
};

struct InputRequest {
    QString caption;
    QString prompt;
    QString initial;
    bool masked = false;
    // Texts of the two buttons; empty: the program's "OK" and "Cancelar".
    QString okText;
    QString cancelText;
};

struct FileFilter {
    QString caption;
    QString mask; // "*.upd"; several masks separated by ";"
};

struct OpenFileRequest {
    QString title;
    QString initialFolder;
    QString defaultSuffix;
    std::vector<FileFilter> filters;
    int filterIndex = 1; // 1-based, as the filter list numbers them
};

class UserInterface {
public:
    virtual ~UserInterface();

    // Shows a modal message and returns the button chosen.
    virtual Answer ask(const Dialog &dialog) = 0;
    // Asks for one line of text; nothing when cancelled.
    virtual std::optional<QString> input(const InputRequest &request) = 0;
    // Asks for a file to open; nothing when cancelled.
    virtual std::optional<QString> chooseOpenFile(const OpenFileRequest &request) = 0;

    // Progress of long operations: a status line and a count of work done.
    virtual void status(const QString &text);
    virtual void progress(qint64 done, qint64 total);
    // Gives pending window messages their turn during long operations.
    virtual void processEvents();
};

// The interface in use. Never null: until one is installed, a console
// interface that answers every question with its default is used.
UserInterface &ui();
// Installs an interface and returns the previous one; pass nullptr to go back
// to the default. The caller keeps ownership.
UserInterface *setUi(UserInterface *ui);

// Installs an interface for the calling thread only, in front of the one
// setUi installed; returns the previous one of the thread. A worker thread
// installs one that asks its questions through the window thread.
UserInterface *setThreadUi(UserInterface *ui);

// Installs an interface for the lifetime of the guard.
class ScopedUi {
public:
    explicit ScopedUi(UserInterface &ui) : m_previous(setUi(&ui)) {}
    ~ScopedUi() { setUi(m_previous); }
    ScopedUi(const ScopedUi &) = delete;
    ScopedUi &operator=(const ScopedUi &) = delete;

private:
    UserInterface *m_previous;
};

// Texts of a dialog for logs and the console: carriage returns become line
// breaks.
QString displayText(const QString &text);

} // namespace orvo
