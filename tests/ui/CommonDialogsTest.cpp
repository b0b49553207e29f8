/*
 * Checks the shared dialog helpers against a scripted interface that each test installs. It covers
 * how a value list is joined into message text, and which caption, buttons, sound and result each
 * helper gives. It also checks that a failure shows its error before it raises the silent abort.
 * The scripted interface records every dialog the helpers raise, so the tests read captions and
 * texts back from its list in call order.
 */
#include "ui/CommonDialogs.h"
#include "support/ScriptedUserInterface.h"
#include "ui/Abort.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace orvo;
using orvo::test::ScriptedUserInterface;

TEST(JoinValues, JoinsEachKindWithOneLeadingBlank)
{
    // Each case pairs the values passed with the text expected. Strings, dates and ints are
    // written after a blank, and doubles use a comma as decimal mark. Booleans, 64-bit and
    // unsigned ints and null values add nothing, while short and uchar values are written.
    struct Case {
        QVariantList values;
        QString expected;
    } cases[] = {
        {{}, QString()},
        {{QStringLiteral("Texto"), QDate(2024, 3, 5), 12}, QStringLiteral(" Texto 05/03/2024 12")},
        {{QStringLiteral("a"), true, QStringLiteral("b")}, QStringLiteral(" a b")}, // logicals add nothing
        {{qlonglong(5), 7u, QVariant(), QStringLiteral("x")}, QStringLiteral(" x")},
        {{1.5, 0.1}, QStringLiteral(" 1,5 0,1")},
        {{QStringLiteral("linha"), QStringLiteral("\r"), QStringLiteral("outra")}, QStringLiteral(" linha \r outra")},
        {{QStringLiteral("fim ")}, QStringLiteral(" fim ")},
        {{QVariant::fromValue<short>(-3), QVariant::fromValue<uchar>(200)}, QStringLiteral(" -3 200")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JoinValues(c.values), c.expected);
}

TEST(CommonDialogs, CaptionsButtonsAndResults)
{
    ScriptedUserInterface scripted;
    ScopedUi installed(scripted);

    EXPECT_FALSE(ShowInfo({QStringLiteral("Pronto")}));
    EXPECT_FALSE(ShowError({QStringLiteral("Falhou")}));
    scripted.answer(Answer::Yes);
    EXPECT_TRUE(AskConfirm({QStringLiteral("Continuar?")}));
    scripted.answer(Answer::No);
    EXPECT_FALSE(AskConfirm({QStringLiteral("Continuar?")}));
    // No answer is queued for this third question, and AskConfirm still returns false.
    EXPECT_FALSE(AskConfirm({QStringLiteral("Fechado sem resposta")}));

    // Five dialogs were recorded, in call order: two plain messages and then three confirmations.
    ASSERT_EQ(scripted.dialogs.size(), 5u);
    EXPECT_EQ(scripted.dialogs[0].dialog.caption, QStringLiteral("Informação"));
    EXPECT_EQ(scripted.dialogs[0].dialog.text, QStringLiteral(" Pronto"));
    EXPECT_EQ(scripted.dialogs[1].dialog.caption, QStringLiteral("Erro"));
    EXPECT_EQ(scripted.dialogs[1].dialog.sound, Sound::Beep);
    const Dialog &confirm = scripted.dialogs[2].dialog;
    EXPECT_EQ(confirm.caption, QStringLiteral("Confirmação"));
    ASSERT_EQ(confirm.buttons.size(), 2u);
    EXPECT_EQ(confirm.buttons[0].text, QStringLiteral("&Sim"));
    EXPECT_EQ(confirm.buttons[1].text, QStringLiteral("&Não"));
}

TEST(CommonDialogs, FailShowsTheErrorThenAbortsSilently)
{
    ScriptedUserInterface scripted;
    ScopedUi installed(scripted);
    EXPECT_THROW(FailWith({QStringLiteral("Arquivo"), QStringLiteral("\r"), QStringLiteral("inválido")}), EAbort);
    EXPECT_THROW(Fail(QStringLiteral("Parou")), EAbort);
    ASSERT_EQ(scripted.dialogs.size(), 2u);
    EXPECT_EQ(scripted.dialogs[0].dialog.text, QStringLiteral(" Arquivo \r inválido"));
    EXPECT_EQ(scripted.dialogs[0].dialog.sound, Sound::CriticalStop);
    EXPECT_EQ(scripted.dialogs[1].dialog.text, QStringLiteral(" Parou"));
}

TEST(CommonDialogs, PlainMessageCarriesTheApplicationTitle)
{
    ScriptedUserInterface scripted;
    ScopedUi installed(scripted);
    // Unlike the value-list helpers, ShowMessage takes one string and shows it as it is. It adds
    // no leading blank and no sound, and it uses the application title as its caption.
    ShowMessage(QStringLiteral("erro obtendo versao do Windows"));
    ASSERT_EQ(scripted.dialogs.size(), 1u);
    EXPECT_EQ(scripted.dialogs[0].dialog.caption, QStringLiteral("Orvo Software Update"));
    EXPECT_EQ(scripted.dialogs[0].dialog.text, QStringLiteral("erro obtendo versao do Windows")); // no leading blank
    EXPECT_EQ(scripted.dialogs[0].dialog.sound, Sound::None);
}
