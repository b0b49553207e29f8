/*
 * Enables or disables a mixed list of actions and widgets, choosing by Qt class. Text fields and
 * spin boxes also get their base colour switched, a fixed set of other widget classes only change
 * their enabled state, and any other class shows its name in an error box and is skipped.
 */
#include "ui/OrvoDisable.h"

#include "ui/CommonDialogs.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

namespace orvo {

namespace {

void setColour(QWidget *w, bool enable)
{
    const QPalette app = QApplication::palette();
    // The colour of an editable field, or that of a menu.
    const QColor colour = enable ? app.color(QPalette::Base) : app.color(QPalette::Window);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, colour);
    w->setPalette(pal);
}

bool isTabPage(const QWidget *w)
{
    auto *stack = qobject_cast<const QStackedWidget *>(w->parentWidget());
    // A tab page is a widget whose parent is the QStackedWidget inside a QTabWidget.
    return stack && qobject_cast<const QTabWidget *>(stack->parentWidget());
}

} // namespace

void OrvoDisable(const QList<QObject *> &Controls, bool Enable)
{
    for (QObject *control : Controls) {
        if (!control)
            continue;
        // Actions are tested first because they are not widgets.
        if (auto *action = qobject_cast<QAction *>(control)) {
            action->setEnabled(Enable);
            continue;
        }
        auto *w = qobject_cast<QWidget *>(control);
        // QDateEdit derives from QAbstractSpinBox, so date editors take this branch.
        if (w && (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w))) {
            w->setEnabled(Enable);
            setColour(w, Enable);
        } else if (w
                   && (qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)
                       || qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
                       || qobject_cast<QKeySequenceEdit *>(w) || qobject_cast<QFrame *>(w)
                       || qobject_cast<QGroupBox *>(w) || isTabPage(w))) {
            w->setEnabled(Enable);
        } else {
            // ShowError returns without throwing, so the loop goes on to the next control.
            ShowError({QStringLiteral("Classe "), QString::fromLatin1(control->metaObject()->className()),
                       QStringLiteral("Não encontrada Funcao OrvoDisable")});
        }
    }
}

void OrvoDisable(std::initializer_list<QObject *> Controls, bool Enable)
{
    OrvoDisable(QList<QObject *>(Controls), Enable);
}

} // namespace orvo
