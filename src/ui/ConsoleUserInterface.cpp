/*
 * Answers dialogs and input requests over two C streams: text is written as UTF-8 and flushed at
 * once, and replies are read one line at a time. A question is settled without reading when it has
 * at most one button, when the preset answer matches one of its buttons, or when the console is
 * not interactive, which returns the dialog's close answer. Masked input turns terminal echo off
 * for the read and restores it afterwards.
 */
#include "ui/ConsoleUserInterface.h"

#include <termios.h>
#include <unistd.h>

namespace orvo {

namespace {

QString captionPrefix(const Dialog &dialog)
{
    return dialog.caption.isEmpty() ? QString() : dialog.caption + QStringLiteral(": ");
}

QString plainButton(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('&'));
    return t;
}

// The letter after "&" selects the button at the console, as it does in the
// window.
QChar accelerator(const QString &text)
{
    // For example, "&Não" gives 'n', and "OK", which has no '&', gives 'o'. An '&' in the last
    // position falls back to the first character.
    int i = text.indexOf(QLatin1Char('&'));
    if (i >= 0 && i + 1 < text.size())
        return text.at(i + 1).toLower();
    return text.isEmpty() ? QChar() : text.at(0).toLower();
}

void print(FILE *out, const QString &text)
{
    QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fflush(out);
}

} // namespace

ConsoleUserInterface::ConsoleUserInterface(FILE *in, FILE *out)
    : m_in(in), m_out(out), m_interactive(isatty(fileno(in)) != 0)
{
}

Answer ConsoleUserInterface::ask(const Dialog &dialog)
{
    print(m_out, captionPrefix(dialog) + displayText(dialog.text).trimmed() + QLatin1Char('\n'));
    // With no buttons or one button there is nothing to choose: the message is printed and Ok, or
    // that button's answer, is returned.
    if (dialog.buttons.size() <= 1)
        return dialog.buttons.empty() ? Answer::Ok : dialog.buttons.front().answer;

    // A preset applies only when one of the buttons carries it. For example, a Yes preset on an
    // OK-only or Ok/Cancel dialog falls through to asking.
    if (m_preset) {
        for (const DialogButton &b : dialog.buttons)
            if (b.answer == *m_preset)
                return b.answer;
    }
    if (!m_interactive)
        return dialog.closeAnswer;

    QStringList choices;
    for (const DialogButton &b : dialog.buttons)
        choices << QStringLiteral("%1 [%2]").arg(plainButton(b.text), accelerator(b.text));
    for (;;) {
        print(m_out, choices.join(QStringLiteral(" / ")) + QStringLiteral("? "));
        std::optional<QString> line = readLine(false);
        // End of input counts as closing the dialog.
        if (!line)
            return dialog.closeAnswer;
        QString typed = line->trimmed().toLower();
        if (typed.isEmpty())
            continue;
        for (const DialogButton &b : dialog.buttons) {
            // Either the full button text or its single accelerator letter is accepted,
            // case-insensitively. When two buttons share a letter, the first listed wins.
            if (typed == plainButton(b.text).toLower() || (typed.size() == 1 && typed.at(0) == accelerator(b.text)))
                return b.answer;
        }
    }
}

std::optional<QString> ConsoleUserInterface::input(const InputRequest &request)
{
    if (!m_interactive)
        return std::nullopt;
    QString caption = request.caption.isEmpty() ? QString() : request.caption + QStringLiteral(": ");
    print(m_out, caption + request.prompt + QLatin1Char(' '));
    return readLine(request.masked);
}

std::optional<QString> ConsoleUserInterface::chooseOpenFile(const OpenFileRequest &request)
{
    if (!m_interactive)
        return std::nullopt;
    print(m_out, request.title.isEmpty() ? QStringLiteral("Arquivo: ") : request.title + QStringLiteral(": "));
    std::optional<QString> line = readLine(false);
    // A blank line counts as cancelling.
    if (!line || line->trimmed().isEmpty())
        return std::nullopt;
    return line->trimmed();
}

void ConsoleUserInterface::status(const QString &text)
{
    if (m_showStatus && !text.isEmpty())
        print(m_out, displayText(text) + QLatin1Char('\n'));
}

std::optional<QString> ConsoleUserInterface::readLine(bool masked)
{
    termios saved{};
    bool restore = false;
    // Echo is changed only for masked input on a terminal whose attributes could be read. The
    // settings are restored only if the change succeeded.
    if (masked && isatty(fileno(m_in)) && tcgetattr(fileno(m_in), &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        restore = tcsetattr(fileno(m_in), TCSANOW, &quiet) == 0;
    }
    QByteArray bytes;
    int c;
    bool any = false;
    // The read is byte by byte until newline or end of input. Immediate end of input gives
    // nullopt, while a lone newline gives an empty string.
    while ((c = std::fgetc(m_in)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        bytes.append(char(c));
    }
    if (restore) {
        tcsetattr(fileno(m_in), TCSANOW, &saved);
        // A newline is printed because the Enter the user pressed was not echoed.
        print(m_out, QStringLiteral("\n"));
    }
    if (!any)
        return std::nullopt;
    // A trailing carriage return from CRLF input is stripped.
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

} // namespace orvo
