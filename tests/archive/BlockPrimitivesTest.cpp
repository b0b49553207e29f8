// Ext80 numbers, the block checksum, Blowfish and its tables.

#include "PiHexWords.h"
#include "archive/ArchiveFileInfo.h"
#include "archive/BlockChecksum.h"
#include "archive/BlowFishPiTables.h"
#include "archive/Ext80.h"
#include "archive/TBlowFish.h"

#include <QByteArray>
#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvo;

namespace {

// Encodes through encodeExt80 into a 10-byte buffer and returns space-separated lowercase hex, so
// each expected string below reads byte by byte in file order: eight significand bytes lowest
// first, then two bytes of exponent with the sign in the top bit.
QByteArray ext80(double v)
{
    std::uint8_t b[10];
    encodeExt80(v, b);
    return QByteArray(reinterpret_cast<const char *>(b), 10).toHex(' ');
}

// QByteArray::fromHex skips characters that are not hex digits, so the space inside one input
// below does no harm; decodeExt80 reads ten bytes, so the string must give at least that many.
double fromHex(const char *hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    return decodeExt80(reinterpret_cast<const std::uint8_t *>(b.constData()));
}

} // namespace

// Worked examples: 1.0 has the biased exponent 16383 (0x3fff, stored "ff 3f") and an explicit
// integer bit, hence top significand byte 0x80; -2.5 is 1.25·2^1, so exponent 0x4000 plus the sign
// gives "00 c0" and the significand starts 0xa0; denorm_min is 2^-1074, normalized to exponent
// 16383-1074 = 0x3bcd; 36526.5 is the day count checked in ArchiveDates below.
TEST(Ext80, EncodesKnownValuesExactly)
{
    const struct {
        double value;
        const char *bytes;
    } cases[] = {
        {0.0, "00 00 00 00 00 00 00 00 00 00"},
        {-0.0, "00 00 00 00 00 00 00 00 00 80"},
        {1.0, "00 00 00 00 00 00 00 80 ff 3f"},
        {-2.5, "00 00 00 00 00 00 00 a0 00 c0"},
        {36526.5, "00 00 00 00 00 80 ae 8e 0e 40"}, // 2000-01-01 12:00
        {0.1, "00 d0 cc cc cc cc cc cc fb 3f"},
        {std::numeric_limits<double>::denorm_min(), "00 00 00 00 00 00 00 80 cd 3b"},
        {std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 ff 7f"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ext80(c.value), QByteArray(c.bytes)) << c.value;
        // Each expected byte string must also decode back to exactly the same double.
        EXPECT_EQ(fromHex(QByteArray(c.bytes).replace(' ', "").constData()), c.value) << c.value;
    }
}

// The stored significand has 64 bits against a double's 53, so decoding drops 11 bits; 0x400 in
// the low byte pair is exactly half a kept unit, and 0xc00 is that half over a kept lowest bit of
// one, so the second tie rounds up to 1 + 2^-51.
TEST(Ext80, DecodingRoundsTheWiderSignificandToNearestEven)
{
    EXPECT_EQ(fromHex("ffffffffffffffffff3f"), 2.0);                        // all ones: rounds up
    EXPECT_EQ(fromHex("0004000000000080ff3f"), 1.0);                        // tie, even stays
    EXPECT_EQ(fromHex("000c000000000080ff3f"), 1.0 + std::ldexp(1.0, -51)); // tie, odd goes up
    // The exponent field is zero here, far below the smallest subnormal double, so the result is
    // zero.
    EXPECT_EQ(fromHex("0100000000000000 0000"), 0.0);                       // far below a double
    // Exponent 0x3fff with the integer bit clear is an unnormal, which decodes to NaN like the
    // real NaN pattern on the next line.
    EXPECT_TRUE(std::isnan(fromHex("0000000000000040ff3f")));               // unnormal
    EXPECT_TRUE(std::isnan(fromHex("00000000000000c0ff7f")));               // NaN
    // The values include a subnormal double and a large integer; each must survive encode then
    // decode unchanged.
    for (double v : {45678.123456789, -1.25, 1e300, 3e-310, 2147483647.0})
        EXPECT_EQ(fromHex(ext80(v).replace(' ', "").constData()), v) << v;
}

// Days count from 1899-12-30 with the time of day as the fraction; before that date the fraction
// moves away from zero, so 1899-12-29 06:00 is day -1 plus a quarter, i.e. -1.25, not -0.75.
TEST(ArchiveDates, DayCountsAtTwoSecondResolution)
{
    EXPECT_EQ(dateTimeToDays(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_EQ(dateTimeToDays(QDateTime(QDate(2000, 1, 1), QTime(12, 0))), 36526.5);
    EXPECT_EQ(dateTimeToDays(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    // The round trip uses an even second count on a leap day.
    const QDateTime t(QDate(2024, 2, 29), QTime(23, 59, 58));
    EXPECT_EQ(daysToDateTime(dateTimeToDays(t)), t);
    // A NaN or a day count far out of range gives a result that tests false.
    EXPECT_FALSE(daysToDateTime(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(daysToDateTime(1e300));
}

TEST(BlockChecksum, UsesTheByteOffsetTableLookup)
{
    const auto check = [](const char *s) {
        return BlockCheck(reinterpret_cast<const std::uint8_t *>(s), std::strlen(s));
    };
    // For "abc" the two functions give bitwise complements: 0x6CD439F9 XOR 0xFFFFFFFF is
    // 0x932BC606, the value BlockCheck returns.
    EXPECT_EQ(BlockChecksum(reinterpret_cast<const std::uint8_t *>("abc"), 3), 0x6CD439F9u);
    EXPECT_EQ(check("abc"), 0x932BC606u);
    EXPECT_EQ(check("123456789"), 0x1B948A57u);
    EXPECT_EQ(check(""), 0u);
    // Not the standard CRC-32 of the same bytes.
    EXPECT_NE(check("123456789"), 0xCBF43926u);
}

// Words 0 to 17 are the Blowfish P-array and word 18 starts the S-boxes, so the three fixed checks
// cover both ends of that boundary.
TEST(BlowFish, InitialTablesAreTheDigitsOfPi)
{
    EXPECT_EQ(kBlowFishPiWords[0], 0x243F6A88u);
    EXPECT_EQ(kBlowFishPiWords[17], 0x8979FB1Bu);
    EXPECT_EQ(kBlowFishPiWords[18], 0xD1310BA6u);
    EXPECT_EQ(kBlowFishPiWords[kBlowFishPiWordCount - 1], 0x3AC372E6u);
    // The kept table is what the generator computes.
    const std::vector<std::uint32_t> generated = pidigits::piFractionWords(kBlowFishPiWordCount);
    EXPECT_TRUE(std::equal(generated.begin(), generated.end(), kBlowFishPiWords));
}

// One cipher object is rekeyed for every vector, so SetKey has to rebuild the whole schedule from
// the initial tables or later vectors would come out wrong; the last vector uses a 24-byte key.
TEST(BlowFish, ReproducesThePublishedTestVectors)
{
    const struct {
        const char *key, *plain, *cipher;
    } vectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
    };
    TBlowFish cipher;
    for (const auto &v : vectors) {
        const QByteArray key = QByteArray::fromHex(v.key);
        QByteArray block = QByteArray::fromHex(v.plain);
        cipher.SetKey(reinterpret_cast<const std::uint8_t *>(key.constData()), std::size_t(key.size()));
        cipher.EncryptBuffer(reinterpret_cast<std::uint8_t *>(block.data()), 8);
        EXPECT_EQ(block.toHex().toUpper(), QByteArray(v.cipher)) << v.key;
        cipher.DecryptBuffer(reinterpret_cast<std::uint8_t *>(block.data()), 8);
        EXPECT_EQ(block.toHex().toUpper(), QByteArray(v.plain)) << v.key;
    }
}

// With an empty key the tables stay as they start, so the result must equal that of an object that
// never had SetKey called on it.
TEST(BlowFish, EmptyKeySkipsTheScheduleAndBlocksStandAlone)
{
    TBlowFish cipher;
    cipher.SetKey(nullptr, 0);
    QByteArray twice = QByteArray::fromHex("0011223344556677"
                                           "0011223344556677");
    cipher.EncryptBuffer(reinterpret_cast<std::uint8_t *>(twice.data()), 16);
    // The two 8-byte halves start equal and must still be equal after encryption, which shows each
    // block is enciphered on its own.
    EXPECT_EQ(twice.left(8), twice.mid(8)); // ECB: no chaining
    std::uint32_t l = 0, r = 0;
    // EncryptBlock takes the left and right 32-bit halves by reference and replaces them with the
    // ciphertext.
    cipher.EncryptBlock(l, r);
    TBlowFish fresh; // the pi tables alone, never keyed
    std::uint32_t l2 = 0, r2 = 0;
    fresh.EncryptBlock(l2, r2);
    EXPECT_EQ(l, l2);
    EXPECT_EQ(r, r2);
}
