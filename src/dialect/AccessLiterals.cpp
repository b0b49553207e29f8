/*
 * Finds Access date literals between "#" signs in SQL text and hands them to
 * rewriteDateComparisons. findDateLiterals scans once, stepping over quoted texts, bracketed names
 * and comments. It tests each "#...#" with literalDateTime, which tries the US, ISO and time-only
 * forms and builds a UTC date-time.
 */
#include "dialect/AccessLiterals.h"

#include "dialect/AccessDateComparisons.h"

#include <QDateTime>
#include <QRegularExpression>

namespace orvo::db {

namespace {

// The time part "h:mm[:ss] [AM|PM]"; an invalid time when the text is not one.
QTime timeOf(const QString &hours, const QString &minutes, const QString &seconds, const QString &half)
{
    int h = hours.toInt();
    if (!half.isEmpty()) {
        if (h < 1 || h > 12)
            return {};
        // 12 AM becomes 0 and 12 PM stays 12, while 1 PM gives 1 + 12 = 13; an hour of 0 or above
        // 12 with AM/PM is refused.
        h = h % 12 + (half.compare(QLatin1StringView("PM"), Qt::CaseInsensitive) == 0 ? 12 : 0);
    }
    // Minutes above 59, or an hour above 23 without AM/PM, give an invalid QTime that the caller
    // checks.
    return QTime(h, minutes.toInt(), seconds.isEmpty() ? 0 : seconds.toInt());
}

// The date-time a literal's inner text stands for, or an invalid one.
QDateTime literalDateTime(const QString &inner)
{
    // Spliced into each form through %1, the time adds four groups: hours, minutes, seconds and
    // AM/PM.
    static const QString time = QStringLiteral(R"((?:(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?))");
    static const QRegularExpression us(
        QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4}|\d{2})(?:\s+%1)?\s*$)").arg(time));
    static const QRegularExpression iso(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[\sT]+%1)?\s*$)").arg(time));
    static const QRegularExpression timeOnly(QStringLiteral(R"(^\s*%1\s*$)").arg(time));

    QDate date;
    int timeGroup = 0;
    QRegularExpressionMatch m;
    if ((m = us.match(inner)).hasMatch()) {
        int year = m.captured(3).toInt();
        // Two-digit years below 30 fall in the 2000s: "1/31/24" gives 2024 and "1/31/85" gives
        // 1985.
        if (m.captured(3).size() == 2)
            year += year < 30 ? 2000 : 1900;
        date = QDate(year, m.captured(1).toInt(), m.captured(2).toInt());
        timeGroup = 4;
    } else if ((m = iso.match(inner)).hasMatch()) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        timeGroup = 4;
    } else if ((m = timeOnly.match(inner)).hasMatch()) {
        date = QDate(1899, 12, 30);
        timeGroup = 1;
    } else {
        return {};
    }
    // A day that does not exist, such as 2/30/2024, gives no literal.
    if (!date.isValid())
        return {};
    QTime t(0, 0);
    if (!m.captured(timeGroup).isEmpty()) {
        t = timeOf(m.captured(timeGroup), m.captured(timeGroup + 1), m.captured(timeGroup + 2),
                   m.captured(timeGroup + 3));
        if (!t.isValid())
            return {};
    }
    // UTC keeps the fields as written, with no local-time shift.
    return QDateTime(date, t, Qt::UTC);
}

} // namespace

QString storedDateTimeText(const QDateTime &when)
{
    return when.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + when.time().toString(QStringLiteral("HH:mm:ss"));
}

QList<DateLiteral> findDateLiterals(const QString &text)
{
    QList<DateLiteral> found;
    if (!text.contains(QLatin1Char('#')))
        return found;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        qsizetype skipTo = -1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (text.at(j) == close) {
                    // A doubled quote stands for the quote and does not end the text; brackets
                    // have no doubling. An unclosed quote runs to the end.
                    if (close != QLatin1Char(']') && j + 1 < n && text.at(j + 1) == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            skipTo = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            const qsizetype eol = text.indexOf(QLatin1Char('\n'), i);
            skipTo = eol < 0 ? n : eol;
        } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = text.indexOf(QStringLiteral("*/"), i + 2);
            skipTo = close < 0 ? n : close + 2;
        } else if (c == QLatin1Char('#')) {
            const qsizetype close = text.indexOf(QLatin1Char('#'), i + 1);
            // The closing "#" must follow at least one character and lie within 40 of the opening
            // one. For "#1/31/2024#" at 0, close is 10 and the literal spans 0 to 11.
            if (close > i + 1 && close - i <= 40) {
                const QDateTime when = literalDateTime(text.mid(i + 1, close - i - 1));
                if (when.isValid()) {
                    found.append({i, close + 1, when});
                    i = close + 1;
                    continue;
                }
            }
        }
        // After a "#" that is no literal, scanning resumes at the next character, so its closing
        // "#" may open a literal of its own.
        i = skipTo > i ? qMin(skipTo, n) : i + 1;
    }
    return found;
}

QString translateAccessLiterals(const QString &text)
{
    const QList<DateLiteral> literals = findDateLiterals(text);
    if (literals.isEmpty())
        return text;
    return rewriteDateComparisons(text, literals);
}

} // namespace orvo::db
