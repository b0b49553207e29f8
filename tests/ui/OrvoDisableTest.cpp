/*
 * Checks OrvoDisable, which enables or disables a list of objects. For some edit boxes it also
 * swaps the palette's Base colour between the application's Base and Window colours. Known widget
 * classes and actions are switched, and a null entry in the list is passed over. Each object of an
 * unhandled class is reported through the installed interface as an error, and the rest of the
 * list is still processed.
 */
#include "ui/OrvoDisable.h"
#include "support/ScriptedUserInterface.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace orvo;

TEST(OrvoDisable, EnablesEachRoleAndColoursEditBoxes)
{
    test::ScriptedUserInterface dialogs;
    ScopedUi installed(dialogs);
    const QColor window = QApplication::palette().color(QPalette::Base);
    const QColor menu = QApplication::palette().color(QPalette::Window);
    // The colour checks rely on these two colours differing; otherwise a box whose colour never
    // changed would still pass.
    ASSERT_NE(window, menu);

    QTabWidget tabs;
    auto *page = new QWidget;
    tabs.addTab(page, QStringLiteral("Página"));
    struct Case {
        QWidget *widget;
        bool coloured;
    };
    // These widgets are owned by the list. The page is the exception: the tab widget owns it once
    // it is added.
    std::vector<std::unique_ptr<QWidget>> owned;
    auto make = [&](QWidget *w) {
        owned.emplace_back(w);
        return w;
    };
    const Case cases[] = {
        {make(new QLineEdit), true},     {make(new QSpinBox), true},
        {make(new QDateTimeEdit), true}, {make(new QPlainTextEdit), false},
        {make(new QToolButton), false},  {make(new QLabel), false},
        {make(new QComboBox), false},    {page, false},
        {make(new QCheckBox), false},    {make(new QKeySequenceEdit), false},
        {make(new QPushButton), false},  {make(new QTableWidget), false},
    };
    QList<QObject *> controls;
    for (const Case &c : cases)
        controls << c.widget;

    OrvoDisable(controls, false);
    for (const Case &c : cases) {
        const char *name = c.widget->metaObject()->className();
        EXPECT_FALSE(c.widget->isEnabled()) << name;
        if (c.coloured) {
            EXPECT_EQ(c.widget->palette().color(QPalette::Base), menu) << name;
        }
    }
    OrvoDisable(controls, true);
    for (const Case &c : cases) {
        const char *name = c.widget->metaObject()->className();
        EXPECT_TRUE(c.widget->isEnabled()) << name;
        if (c.coloured) {
            EXPECT_EQ(c.widget->palette().color(QPalette::Base), window) << name;
        }
    }
    // Every class in the list is handled, so the scripted interface recorded no error.
    EXPECT_TRUE(dialogs.dialogs.empty());

    QAction action(nullptr);
    OrvoDisable({&action, nullptr}, false);
    EXPECT_FALSE(action.isEnabled());
}

TEST(OrvoDisable, AnUnknownClassIsReportedAndTheRestStillDone)
{
    test::ScriptedUserInterface dialogs;
    ScopedUi installed(dialogs);
    QSlider slider;
    QTimer timer;
    QLineEdit edit;
    OrvoDisable({&slider, &timer, &edit}, false);
    EXPECT_FALSE(edit.isEnabled());
    // QSlider is not among the handled classes, so it stays enabled, while the QLineEdit after it
    // in the list is still disabled.
    EXPECT_TRUE(slider.isEnabled());
    ASSERT_EQ(dialogs.dialogs.size(), 2u);
    EXPECT_EQ(dialogs.dialogs[0].dialog.caption, QStringLiteral("Erro"));
    EXPECT_EQ(dialogs.texts(),
              (QStringList{QStringLiteral(" Classe  QSlider Não encontrada Funcao OrvoDisable"),
                           QStringLiteral(" Classe  QTimer Não encontrada Funcao OrvoDisable")}));
}
