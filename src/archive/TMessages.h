#pragma once

#include "archive/ArchiveTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace orvo {

// The texts that the archive component shows or raises, keyed by name. Each
// level of the class tree adds the keys of its level; Load fills every key
// from the built-in table of a language.
class TMessages {
public:
    TMessages() = default;
    virtual ~TMessages() = default;

    // Every key of this holder.
    QStringList Keys() const;
    void Load(TLanguage language);

    QString Text(const QString &key) const { return m_texts.value(key); }
    void SetText(const QString &key, const QString &text) { m_texts.insert(key, text); }

    // The text with its "%s" and "%d" replaced by the arguments in order
    // ("%%" is a percent sign).
    QString Format(const QString &key, const QStringList &arguments) const;

protected:
    virtual void AddKeys(QStringList &keys) const;

private:
    QHash<QString, QString> m_texts;
};

QString formatMessage(const QString &text, const QStringList &arguments);

} // namespace orvo
