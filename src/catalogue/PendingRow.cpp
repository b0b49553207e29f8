/*
 * Settles a row that is still being inserted or edited before its window closes, and asks the
 * person only when the row holds changes.
 */
#include "catalogue/PendingRow.h"

#include "db/DataSet.h"
#include "ui/CommonDialogs.h"
#include "ui/EventGuard.h"
#include "ui/UserInterface.h"

#include <QApplication>
#include <QWidget>

namespace orvo {

bool settlePendingRow(db::TDataSet &dataSet, QWidget *window)
{
    // A cell or field editor hands its text to the row when it loses the
    // focus.
    if (QWidget *focused = QApplication::focusWidget(); focused && window && window->isAncestorOf(focused))
        focused->clearFocus();
    // A data set that is inactive or only browsing has nothing to settle, so the window may close.
    const db::TDataSetState state = dataSet.State();
    if (!dataSet.Active() || (state != db::dsInsert && state != db::dsEdit))
        return true;
    // An insert or edit with no changes is cancelled without asking.
    if (!dataSet.Modified()) {
        dataSet.Cancel();
        return true;
    }
    Dialog question;
    question.kind = DialogKind::Confirmation;
    question.caption = captions::Confirmation;
    question.text = QStringLiteral("Salvar as alterações?");
    question.buttons = {
        {Answer::Yes, captions::Yes}, {Answer::No, captions::No}, {Answer::Cancel, QStringLiteral("&Cancelar")}};
    // Closing the dialog counts as Cancel, so the window stays open.
    question.closeAnswer = Answer::Cancel;
    switch (ui().ask(question)) {
    case Answer::Yes: {
        bool posted = false;
        // If Post throws, posted is never set, and false keeps the window open with the row as
        // typed.
        guarded([&] {
            dataSet.Post();
            posted = true;
        });
        return posted;
    }
    case Answer::No:
        dataSet.Cancel();
        return true;
    default:
        return false;
    }
}

} // namespace orvo
