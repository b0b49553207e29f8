/*
 * Keeps an INI file as its list of text lines, loaded at first use and again when the file's
 * modification time or size changes, and writes the whole list back after every edit. Each public
 * read calls refresh and then searches the lines; each write refreshes, edits the lines and calls
 * save. findSection gives a section's line range and findKey searches only inside it, so both rely
 * on the lines being current.
 */
#include "platform/IniFile.h"

#include "platform/TextCodec.h"
#include "ui/OrvoError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvo {

IniFile::IniFile(const QString &fileName) : m_fileName(fileName)
{
}

bool IniFile::fileExists() const
{
    return QFileInfo::exists(m_fileName);
}

void IniFile::reload()
{
    m_loaded = false;
    refresh();
}

void IniFile::refresh() const
{
    QFileInfo info(m_fileName);
    // A missing file is cached as a null time and size -1, so its appearing later counts as a
    // change.
    const bool exists = info.exists();
    const QDateTime stamp = exists ? info.lastModified() : QDateTime();
    const qint64 size = exists ? info.size() : -1;
    if (m_loaded && stamp == m_stamp && size == m_size)
        return;
    m_stamp = stamp;
    m_size = size;
    load();
}

void IniFile::load() const
{
    // If the file cannot be opened these defaults stand: no lines, "\n" endings and UTF-8, so a
    // new file is written as UTF-8.
    m_loaded = true;
    m_lines.clear();
    m_eol = QStringLiteral("\n");
    m_encoding = int(TextEncoding::Utf8);
    m_endsWithEol = true;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    TextEncoding encoding;
    QString text = decodeText(bytes, &encoding);
    m_encoding = int(encoding);
    // One "\r\n" anywhere makes every line be written back with "\r\n".
    if (text.contains(QLatin1String("\r\n")))
        m_eol = QStringLiteral("\r\n");
    // An empty file counts as ending in a break, so the single empty piece that split returns is
    // dropped and the file loads as no lines.
    m_endsWithEol = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_lines = text.split(QLatin1Char('\n'));
    if (m_endsWithEol && !m_lines.isEmpty())
        m_lines.removeLast(); // the empty piece after the final line break
}

void IniFile::save()
{
    QString text = m_lines.join(m_eol);
    if (!m_lines.isEmpty() && m_endsWithEol)
        text += m_eol;
    auto encoding = TextEncoding(m_encoding);
    if (encoding == TextEncoding::Windows1252 && !isRepresentableInWindows1252(text))
        encoding = TextEncoding::Utf8; // keep the text whole rather than lose characters
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(encodeText(text, encoding)) < 0 || !file.commit())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(m_fileName, file.errorString()));
    m_encoding = int(encoding);
    QFileInfo info(m_fileName);
    // Recording the written file's time and size keeps the next refresh from loading it again.
    m_stamp = info.lastModified();
    m_size = info.size();
}

bool IniFile::sectionNameOf(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    // The last "]" closes the name: "[a]b]" names "a]b". A "[" line without "]" is no header and
    // stays in the section above it.
    qsizetype close = t.lastIndexOf(QLatin1Char(']'));
    if (close < 1)
        return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool IniFile::keyOf(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    // The first "=" splits: "k=a=b" gives key "k" and value "a=b". Lines without "=" are skipped.
    qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value) {
        QString v = t.mid(eq + 1).trimmed();
        // Quotes go only when both ends hold the same mark: 'x' gives x, while 'x" stays whole.
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

IniFile::Located IniFile::findSection(const QString &section) const
{
    Located result;
    QString name;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (!sectionNameOf(m_lines[i], &name))
            continue;
        // Any header after the match ends the section, even one of the same name, so the first
        // duplicate wins and later ones are never read or written.
        if (result.header >= 0) {
            result.end = i;
            return result;
        }
        if (name.compare(section, Qt::CaseInsensitive) == 0)
            result.header = i;
    }
    if (result.header >= 0)
        result.end = m_lines.size();
    return result;
}

qsizetype IniFile::findKey(const Located &sec, const QString &key) const
{
    QString name;
    for (qsizetype i = sec.header + 1; i < sec.end; ++i)
        if (keyOf(m_lines[i], &name, nullptr) && name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    refresh();
    Located sec = findSection(section);
    if (sec.header < 0)
        return defaultValue;
    qsizetype line = findKey(sec, key);
    if (line < 0)
        return defaultValue;
    QString name, value;
    keyOf(m_lines[line], &name, &value);
    return value;
}

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    QString text = ReadString(section, key).trimmed();
    bool ok = false;
    // A "0x" prefix reads hex: "0x1F" gives 31. A missing or non-numeric value gives the default.
    int value =
        text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any nonzero number is true; "yes" or "true" are no number and give the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    refresh();
    Located sec = findSection(section);
    if (sec.header < 0) {
        // A new section is appended at the end of the file with no blank line before it.
        m_lines << QLatin1Char('[') + section + QLatin1Char(']');
        m_lines << key + QLatin1Char('=') + value;
    } else {
        qsizetype line = findKey(sec, key);
        if (line >= 0) {
            QString name;
            keyOf(m_lines[line], &name, nullptr);
            // The line is rebuilt from the file's spelling of the key and the bare value, so any
            // quotes around the old value are dropped.
            m_lines[line] = name + QLatin1Char('=') + value;
        } else {
            // After the section's last non-blank line, before blank separators.
            qsizetype at = sec.end;
            // Example: header at 3, "a=1" at 4, a blank at 5 and end 6; at stops at 5, so the key
            // goes in ahead of the blank.
            while (at > sec.header + 1 && m_lines[at - 1].trimmed().isEmpty())
                --at;
            m_lines.insert(at, key + QLatin1Char('=') + value);
        }
    }
    save();
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::ReadSections() const
{
    refresh();
    QStringList names;
    QString name;
    for (const QString &line : m_lines) {
        if (!sectionNameOf(line, &name))
            continue;
        bool seen = false;
        for (const QString &n : names)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                seen = true;
        if (!seen)
            names << name;
    }
    return names;
}

QStringList IniFile::ReadSection(const QString &section) const
{
    refresh();
    QStringList keys;
    Located sec = findSection(section);
    QString name;
    for (qsizetype i = sec.header + 1; sec.header >= 0 && i < sec.end; ++i)
        if (keyOf(m_lines[i], &name, nullptr) && !keys.contains(name, Qt::CaseInsensitive))
            keys << name;
    return keys;
}

bool IniFile::SectionExists(const QString &section) const
{
    refresh();
    return findSection(section).header >= 0;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    refresh();
    Located sec = findSection(section);
    return sec.header >= 0 && findKey(sec, key) >= 0;
}

void IniFile::EraseSection(const QString &section)
{
    refresh();
    Located sec = findSection(section);
    if (sec.header < 0)
        return;
    // Removes the header through the line before the next header, so comments or blanks just above
    // that header go too; only the first of duplicate sections is erased.
    m_lines.remove(sec.header, sec.end - sec.header);
    save();
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    refresh();
    Located sec = findSection(section);
    if (sec.header < 0)
        return;
    qsizetype line = findKey(sec, key);
    if (line < 0)
        return;
    // Only the first matching line goes, so a later duplicate key becomes the one read.
    m_lines.removeAt(line);
    save();
}

} // namespace orvo
