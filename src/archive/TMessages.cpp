/*
 * Holds the named texts of the archive component and fills them from built-in tables. Keys asks
 * the virtual AddKeys for the names, so each subclass extends the list. Load looks up each name in
 * the table of a language and stores the result in m_texts. Format fetches a stored text and
 * expands its placeholders through formatMessage.
 */
#include "archive/TMessages.h"

#include "archive/MessageTables.h"

namespace orvo {

// AddKeys is virtual, so the list holds the keys of the most derived class, with base keys first
// when the override calls up as TExtrMessages does.
QStringList TMessages::Keys() const
{
    QStringList keys;
    AddKeys(keys);
    return keys;
}

void TMessages::AddKeys(QStringList &keys) const
{
    keys << QStringLiteral("BadSignature") << QStringLiteral("FileNameNeeded") << QStringLiteral("SystemMessage")
         << QStringLiteral("AcceptArchiveFailed") << QStringLiteral("EnterCryptKey")
         << QStringLiteral("EnterDecryptKey") << QStringLiteral("KeyTooShort") << QStringLiteral("ConfirmCryptKey")
         << QStringLiteral("KeyNotConfirmed") << QStringLiteral("ArchiveIsReadOnly")
         << QStringLiteral("CannotCreateDir") << QStringLiteral("Ok") << QStringLiteral("Cancel")
         << QStringLiteral("Information") << QStringLiteral("Warning") << QStringLiteral("Confirmation")
         << QStringLiteral("Error") << QStringLiteral("Yes") << QStringLiteral("YesToAll") << QStringLiteral("No")
         << QStringLiteral("AFile") << QStringLiteral("CanContinue") << QStringLiteral("UnknownVersion")
         << QStringLiteral("CannotCreateFile") << QStringLiteral("CannotOpenFile") << QStringLiteral("ArchiverBusy")
         << QStringLiteral("CanNotCreateArchive") << QStringLiteral("SelectADirectory")
         << QStringLiteral("CanNotBuildTempFileName") << QStringLiteral("CantUseSolidArchiveWithExternalStream")
         << QStringLiteral("InsertDisk") << QStringLiteral("LocateSegment") << QStringLiteral("WrongSegment")
         << QStringLiteral("InsertLastSegment") << QStringLiteral("LocateLastSegment")
         << QStringLiteral("WrongLastSegment") << QStringLiteral("WrongNextSegment") << QStringLiteral("ReadError");
}

// QHash::insert replaces existing entries, so a later Load or SetText for the same key overwrites
// the text; keys outside Keys() stay as they were.
void TMessages::Load(TLanguage language)
{
    const QStringList keys = Keys();
    for (const QString &key : keys)
        m_texts.insert(key, builtInMessage(language, key.toLatin1().constData()));
}

QString TMessages::Format(const QString &key, const QStringList &arguments) const
{
    return formatMessage(Text(key), arguments);
}

// Copies the text in one pass. "%s" or "%d" takes the next argument and "%%" gives one percent
// sign. For example, "%s de %d%%" with {"3", "10"} gives "3 de 10%".
QString formatMessage(const QString &text, const QStringList &arguments)
{
    QString out;
    out.reserve(text.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A percent sign at the very end of the text, or one before any other character, is copied
        // as it stands.
        if (c == QLatin1Char('%') && i + 1 < text.size()) {
            const QChar kind = text.at(i + 1);
            if (kind == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            if (kind == QLatin1Char('s') || kind == QLatin1Char('d')) {
                // When the arguments run out, value() returns an empty string, so extra
                // placeholders disappear; arguments left over are ignored.
                out += arguments.value(next++);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace orvo
