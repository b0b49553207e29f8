/*
 * Checks that BuildFromCodes turns a list of integer codes into a string with one character per
 * code, taken from the code's low byte and read as Windows-1252; an empty list gives an empty
 * string.
 */
#include "platform/BuildFromCodes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvo;

TEST(BuildFromCodes, OneCharacterPerCodeFromItsLowByte)
{
    struct Case {
        std::vector<qint32> codes;
        QString expected;
    } cases[] = {
        {{}, QString()},
        {{79, 114, 118, 111}, QStringLiteral("Orvo")},
        {{0x141, 0x7F42, -0xBD}, QStringLiteral("ABC")}, // only the low byte counts (-0xBD is ...43)
        {{0xE7, 0xE3, 0x80}, QStringLiteral("çã€")},     // bytes read as Windows-1252
    };
    for (const Case &c : cases)
        EXPECT_EQ(BuildFromCodes(c.codes), c.expected);
    EXPECT_EQ(BuildFromCodes({0x31, 0x32}), QStringLiteral("12"));
}
