/*
 * Builds the program's message boxes through ui().ask(), so the same calls serve both the window
 * and the console. Each helper joins its values with JoinValues and fills a Dialog with a fixed
 * caption, buttons, sound and close answer. FailWith() shows its box and then throws the silent
 * abort.
 */
#include "ui/CommonDialogs.h"

#include "ui/Abort.h"
#include "ui/UserInterface.h"

#include <QDate>
#include <QDateTime>

namespace orvo {

namespace {

bool appendValue(QString &out, const QVariant &value)
{
    // The switch uses the exact meta type, so LongLong, UInt and Bool fall to default and are
    // skipped.
    switch (value.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char:
        out += QString::number(value.toInt());
        return true;
    case QMetaType::Double: {
        // For example, 1234.5 becomes "1234.5" and then "1234,5".
        QString text = QString::number(value.toDouble(), 'g', 15);
        text.replace(QLatin1Char('.'), QLatin1Char(','));
        out += text;
        return true;
    }
    case QMetaType::QDate:
        out += value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        return true;
    case QMetaType::QDateTime:
        // Only the date part is kept; the time is dropped.
        out += value.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
        return true;
    case QMetaType::QString:
        out += value.toString();
        return true;
    default:
        return false;
    }
}

Answer show(DialogKind kind, const QString &caption, const QVariantList &values, std::vector<DialogButton> buttons,
            Sound sound, Answer closeAnswer)
{
    Dialog d;
    d.kind = kind;
    d.caption = caption;
    d.text = JoinValues(values);
    d.buttons = std::move(buttons);
    d.sound = sound;
    d.closeAnswer = closeAnswer;
    return ui().ask(d);
}

} // namespace

QString JoinValues(const QVariantList &values)
{
    QString out;
    for (const QVariant &value : values) {
        QString part;
        // For example, {"Total", 3, 2.5} gives " Total 3 2,5", with the leading blank. Both
        // interfaces trim the text before showing it.
        if (appendValue(part, value))
            out += QLatin1Char(' ') + part;
    }
    return out;
}

bool ShowInfo(const QVariantList &values)
{
    // The only button and the close answer are both Ok, so the comparison with Yes never holds.
    return show(DialogKind::Information, captions::Information, values, {{Answer::Ok, captions::Ok}}, Sound::None,
                Answer::Ok)
        == Answer::Yes;
}

bool ShowError(const QVariantList &values)
{
    show(DialogKind::Error, captions::Error, values, {{Answer::Ok, captions::Ok}}, Sound::Beep, Answer::Ok);
    return false;
}

bool AskConfirm(const QVariantList &values)
{
    // Closing the box without choosing counts as No.
    return show(DialogKind::Confirmation, captions::Confirmation, values,
                {{Answer::Yes, captions::Yes}, {Answer::No, captions::No}}, Sound::None, Answer::No)
        == Answer::Yes;
}

void FailWith(const QVariantList &values)
{
    show(DialogKind::Error, captions::Error, values, {{Answer::Ok, captions::Ok}}, Sound::CriticalStop, Answer::Ok);
    throw EAbort();
}

void Fail(const QString &text)
{
    FailWith({text});
}

void ShowMessage(const QString &text)
{
    Dialog d;
    d.kind = DialogKind::Information;
    d.caption = captions::Application;
    d.text = text;
    d.buttons = {{Answer::Ok, captions::Ok}};
    d.closeAnswer = Answer::Ok;
    ui().ask(d);
}

} // namespace orvo
