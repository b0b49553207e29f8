/*
 * Checks the text codecs. Windows-1252 decoding and encoding must return the same bytes, and
 * lossless turns false when characters outside the code page become question marks. decodeText
 * reports UTF-8, UTF-8 with a byte order mark (which it strips), or Windows-1252 when the bytes
 * are not valid UTF-8.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

using namespace orvo;

TEST(TextCodec, Windows1252RoundTrip)
{
    const QByteArray bytes("Atualiza\xE7\xE3o \x80 \x93x\x94 \x9F");
    const QString text = fromWindows1252(bytes);
    EXPECT_EQ(text, QStringLiteral("Atualização € “x” Ÿ"));
    bool lossless = false;
    EXPECT_EQ(toWindows1252(text, &lossless), bytes);
    EXPECT_TRUE(lossless);

    EXPECT_EQ(toWindows1252(QStringLiteral("日本"), &lossless), QByteArray("??"));
    EXPECT_FALSE(lossless);
}

TEST(TextCodec, DetectsUtf8ElseWindows1252)
{
    TextEncoding e;
    EXPECT_EQ(decodeText(QByteArray("Ações"), &e), QStringLiteral("Ações"));
    EXPECT_EQ(e, TextEncoding::Utf8);
    EXPECT_EQ(decodeText(QByteArray("A\xE7\xF5"
                                    "es"),
                         &e),
              QStringLiteral("Ações"));
    EXPECT_EQ(e, TextEncoding::Windows1252);
    EXPECT_EQ(decodeText(QByteArray("\xEF\xBB\xBFx"), &e), QStringLiteral("x"));
    EXPECT_EQ(e, TextEncoding::Utf8WithBom);
}
