#pragma once

#include "archive/ArchiveTypes.h"

#include <QString>

namespace orvo {

// Built-in message texts of the archive component by language. A key that a
// table lacks falls back to the English table.
struct MessageText {
    const char *key;
    const char *text; // UTF-8
};

struct MessageTable {
    const MessageText *texts;
    int count;
};

MessageTable messageTable(TLanguage language);
// The text of a key in a language, English when the language's table lacks it;
// empty for an unknown key.
QString builtInMessage(TLanguage language, const char *key);

// The language that lgAutomatic stands for: the user's locale (LC_ALL, else
// LC_MESSAGES, else LANG, such as "pt_BR.UTF-8"); English for a language
// without a table of its own. Chinese picks the traditional table.
TLanguage automaticLanguage();
TLanguage languageOfLocale(const QString &locale);

} // namespace orvo
