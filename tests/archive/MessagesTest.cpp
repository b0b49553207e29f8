// Message holders, languages and formatting.

#include "archive/MessageTables.h"
#include "archive/TArchMessages.h"
#include "archive/TArchiver.h"
#include "support/ScriptedUserInterface.h"

#include <gtest/gtest.h>

using namespace orvo;

namespace {

// Sets one locale variable for the scope and clears the others.
class Locale {
public:
    // Records each of LC_ALL, LC_MESSAGES and LANG before unsetting it, so only the variable named
    // here decides the language; qgetenv gives a null array for a variable that was not set, which
    // the destructor uses to tell unset from set but empty.
    Locale(const char *name, const char *value)
    {
        for (const char *v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            m_saved.emplace_back(v, qgetenv(v));
            qunsetenv(v);
        }
        qputenv(name, value);
    }
    ~Locale()
    {
        // Puts every saved variable back: a null saved value means it was unset before, so it is
        // removed again, while an empty but set value is restored as empty.
        for (const auto &[name, value] : m_saved)
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
    }

private:
    std::vector<std::pair<const char *, QByteArray>> m_saved;
};

} // namespace

TEST(ArchiveMessages, AutomaticLanguageFollowsTheLocale)
{
    const struct {
        const char *variable, *value;
        TLanguage expected;
    } cases[] = {
        {"LANG", "pt_BR.UTF-8", lgPortuguese},
        {"LC_ALL", "de_DE@euro", lgGerman},
        {"LC_MESSAGES", "fr_CA", lgFrench},
        {"LANG", "zh_CN.UTF-8", lgChinese},
        {"LANG", "cs_CZ", lgCzech},
        {"LANG", "ja_JP.UTF-8", lgEnglish},
        {"LANG", "C", lgEnglish},
        {"LANG", "", lgEnglish},
    };
    // A fresh Locale per case is destroyed at the end of each pass, so a variable set for one case
    // never leaks into the next.
    for (const auto &c : cases) {
        Locale locale(c.variable, c.value);
        EXPECT_EQ(automaticLanguage(), c.expected) << c.value;
    }
    {
        Locale locale("LANG", "en_US.UTF-8");
        // Though set after the guard is built, LC_ALL is still undone by its destructor, which
        // saved the value LC_ALL had before the test.
        qputenv("LC_ALL", "pt_PT");
        EXPECT_EQ(automaticLanguage(), lgPortuguese); // LC_ALL comes first
    }
}

TEST(ArchiveMessages, PortugueseSystemShowsPortugueseTextsWhateverTheFormSet)
{
    Locale locale("LANG", "pt_BR.UTF-8");
    TArchiver a;
    EXPECT_EQ(a.Messages().Format(QStringLiteral("BadSignature"), {QStringLiteral("x.OrvoSUpd")}),
              QString::fromUtf8("Assinatura incorreta: arquivo \"x.OrvoSUpd\" não é válido."));
    EXPECT_EQ(a.Messages().Format(QStringLiteral("KeyTooShort"), {QStringLiteral("10")}),
              QStringLiteral("Senha muito curta. Utilizar, pelo menos, 10 caracteres."));
    a.Messages().SetText(QStringLiteral("Yes"), QStringLiteral("Sí"));
    // Reloading discards the SetText override, which is why "Yes" then reads as the Portuguese
    // table's text.
    a.SetLanguage(lgAutomatic); // reloads the table of the user's language
    EXPECT_EQ(a.Messages().Text(QStringLiteral("Yes")), QStringLiteral("&Sim"));
    EXPECT_EQ(a.Messages().Text(QStringLiteral("ReplaceFile")), QStringLiteral("Substitur arquivo :"));
}

TEST(ArchiveMessages, EveryLanguageHasEveryKeyWithTheSameArguments)
{
    TArchMessages english;
    english.Load(lgEnglish);
    const QStringList keys = english.Keys();
    // The lower bound keeps the loop below from passing with nothing checked on an empty English
    // table.
    EXPECT_GE(keys.size(), 60);
    for (TLanguage l : {lgEnglish, lgFrench, lgChinese, lgChineseGB, lgPortuguese, lgGerman, lgItalian, lgRussian,
                        lgSpanish, lgDanish, lgDutch, lgCzech}) {
        TArchMessages m;
        m.Load(l);
        for (const QString &key : keys) {
            const QString text = m.Text(key);
            EXPECT_FALSE(text.isEmpty()) << l << " " << key.toStdString();
            // Collects the character after each '%', in order: "Disk #%d in %s" gives "ds" and
            // "100%% de %s" gives "%s", since ++i skips the escaped '%'; a trailing '%' is ignored
            // by the i + 1 bound.
            auto specifiers = [](const QString &t) {
                QString s;
                for (qsizetype i = 0; i + 1 < t.size(); ++i)
                    if (t[i] == QLatin1Char('%'))
                        s += t[++i];
                return s;
            };
            // The strings are compared in order, so a translation must keep the same specifiers in
            // the same order as English.
            EXPECT_EQ(specifiers(text), specifiers(english.Text(key))) << l << " " << key.toStdString();
        }
    }
    EXPECT_EQ(builtInMessage(lgGerman, "ReadError"), builtInMessage(lgEnglish, "ReadError")); // falls back
}

TEST(ArchiveMessages, Formatting)
{
    EXPECT_EQ(formatMessage(QStringLiteral("Insert new disk for segment #%d in drive %s"), {"2", "A:"}),
              QStringLiteral("Insert new disk for segment #2 in drive A:"));
    EXPECT_EQ(formatMessage(QStringLiteral("100%% de %s"), {"x"}), QStringLiteral("100% de x"));
    // With one argument for two "%s", the second becomes empty rather than staying as "%s".
    EXPECT_EQ(formatMessage(QStringLiteral("%s e %s"), {"a"}), QStringLiteral("a e "));
}
