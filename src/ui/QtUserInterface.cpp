/*
 * Carries out the user-interface requests with Qt's standard modal dialogs over the active window.
 * ask() maps a Dialog's kind and buttons onto a QMessageBox, input() uses a QInputDialog and
 * chooseOpenFile() uses a QFileDialog. Status and progress reports are discarded, and
 * processEvents() lets pending events run.
 */
#include "ui/QtUserInterface.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace orvo {

namespace {

QMessageBox::Icon iconOf(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Information:
        return QMessageBox::Information;
    case DialogKind::Warning:
        return QMessageBox::Warning;
    case DialogKind::Error:
        return QMessageBox::Critical;
    case DialogKind::Confirmation:
        return QMessageBox::Question;
    }
    // This is the fallback for a value that none of the cases names.
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole roleOf(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QMessageBox::AcceptRole;
    case Answer::Yes:
    case Answer::YesToAll:
        return QMessageBox::YesRole;
    case Answer::No:
        return QMessageBox::NoRole;
    case Answer::Cancel:
        return QMessageBox::RejectRole;
    }
    return QMessageBox::ActionRole;
}

} // namespace

Answer QtUserInterface::ask(const Dialog &dialog)
{
    // Every sound other than None gives the same plain beep, so Beep and CriticalStop sound alike.
    if (dialog.sound != Sound::None)
        QApplication::beep();
    QMessageBox box(iconOf(dialog.kind), dialog.caption, displayText(dialog.text).trimmed(), QMessageBox::NoButton,
                    QApplication::activeWindow());
    std::vector<std::pair<QAbstractButton *, Answer>> buttons;
    for (const DialogButton &b : dialog.buttons)
        buttons.emplace_back(box.addButton(b.text, roleOf(b.answer)), b.answer);
    // A dialog with no buttons gets a lone OK so that it can still be dismissed.
    if (buttons.empty())
        buttons.emplace_back(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), Answer::Ok);
    // The first listed button becomes the default. The cast holds because addButton with text and
    // role creates a QPushButton.
    box.setDefaultButton(static_cast<QPushButton *>(buttons.front().first));
    box.exec();
    for (const auto &[button, answer] : buttons)
        if (box.clickedButton() == button)
            return answer;
    // This is reached when no added button was clicked, such as when the box is closed.
    return dialog.closeAnswer;
}

std::optional<QString> QtUserInterface::input(const InputRequest &request)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(request.caption);
    dialog.setLabelText(request.prompt);
    dialog.setTextEchoMode(request.masked ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(request.initial);
    dialog.setOkButtonText(request.okText.isEmpty() ? QStringLiteral("OK") : request.okText);
    dialog.setCancelButtonText(request.cancelText.isEmpty() ? QStringLiteral("Cancelar") : request.cancelText);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtUserInterface::chooseOpenFile(const OpenFileRequest &request)
{
    QStringList filters;
    for (const FileFilter &f : request.filters)
        filters << QStringLiteral("%1 (%2)").arg(f.caption,
                                                 QString(f.mask).replace(QLatin1Char(';'), QLatin1Char(' ')));
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.initialFolder);
    // AnyFile also accepts a typed name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(filters);
    // filterIndex counts from 1. Out-of-range values leave Qt's default filter.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(request.filterIndex - 1));
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix.startsWith(QLatin1Char('.')) ? request.defaultSuffix.mid(1)
                                                                                   : request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void QtUserInterface::status(const QString &)
{
}

void QtUserInterface::progress(qint64, qint64)
{
}

void QtUserInterface::processEvents()
{
    QApplication::processEvents();
}

} // namespace orvo
