#include "data/text/cipher.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace hs {
namespace {

const QString kKey = QStringLiteral("hengsu-test-key-0123456"); // 23 characters

QString keyOfBytes0To31()
{
    QString key;
    for (char16_t c = 0; c < 32; ++c)
        key.append(QChar(c));
    return key;
}

TEST(CipherBlock, MatchesFips197Aes256Vector)
{
    const Cipher cipher(keyOfBytes0To31());
    const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray expected = QByteArray::fromHex("8ea2b7ca516745bfeafc49904b496089");

    EXPECT_EQ(cipher.encryptBytes(plain), expected);
    QByteArray back;
    ASSERT_TRUE(cipher.decryptBytes(expected, &back));
    EXPECT_EQ(back, plain);
}

TEST(CipherBlock, ShortKeyTextIsZeroFilled)
{
    // Key bytes "k" followed by 31 zeros: same as giving the zeros explicitly.
    QString padded = QStringLiteral("k");
    padded.append(QString(31, QChar(0)));
    EXPECT_EQ(Cipher(QStringLiteral("k")).EnCrypt(QStringLiteral("白芍")),
        Cipher(padded).EnCrypt(QStringLiteral("白芍")));
}

class CipherRoundTrip : public testing::TestWithParam<const char16_t *>
{
};

TEST_P(CipherRoundTrip, DeCryptGivesBackTheText)
{
    const Cipher cipher(kKey);
    const QString plain = QString::fromUtf16(GetParam());
    const QString hex = cipher.EnCrypt(plain);

    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{32})*$")).match(hex).hasMatch())
        << hex.toStdString();
    EXPECT_EQ(cipher.EnCrypt(plain), hex); // equal texts compare in cipher form
    QString error;
    EXPECT_EQ(cipher.DeCrypt(hex, &error), plain);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(cipher.DeCrypt(hex.toLower()), plain);
}

INSTANTIATE_TEST_SUITE_P(Texts, CipherRoundTrip,
    testing::Values(u"", u"a", u"白芍", u"张三丰", u"13800138000",
        u"北京市朝阳区建国路88号院3号楼1单元502室", u"0123456789abcdef", u"半夏（姜制），陈皮：10g",
        u"123|45,67&89"));

struct LengthCase
{
    const char16_t *plain;
    int hexLength;
};

class CipherLength : public testing::TestWithParam<LengthCase>
{
};

TEST_P(CipherLength, IsTwiceTheBytesRoundedUpToBlocks)
{
    EXPECT_EQ(
        Cipher(kKey).EnCrypt(QString::fromUtf16(GetParam().plain)).size(), GetParam().hexLength);
}

INSTANTIATE_TEST_SUITE_P(Texts, CipherLength,
    testing::Values(LengthCase { u"", 0 }, LengthCase { u"0123456789abcdef", 32 },
        LengthCase { u"0123456789abcdefg", 64 }, LengthCase { u"一二三四五六七八", 32 }, // 16 bytes
        LengthCase { u"一二三四五六七八a", 64 })); // 17 bytes

TEST(Cipher, TextIsCutAtItsFirstZeroCharacter)
{
    const Cipher cipher(kKey);
    const QString plain = QStringLiteral("白芍") + QChar(0) + QStringLiteral("甘草");
    EXPECT_EQ(cipher.DeCrypt(cipher.EnCrypt(plain)), QStringLiteral("白芍"));
}

TEST(Cipher, CharacterOutsideGbkComesBackAsQuestionMark)
{
    const Cipher cipher(kKey);
    EXPECT_EQ(
        cipher.DeCrypt(cipher.EnCrypt(QStringLiteral(u"张\U0001F600三"))), QStringLiteral("张?三"));
}

TEST(Cipher, KeyDecidesTheCipherText)
{
    const QString plain = QStringLiteral("13800138000");
    const Cipher other(QStringLiteral("another-key-abcdefghijk"));
    EXPECT_NE(Cipher(kKey).EnCrypt(plain), other.EnCrypt(plain));
    EXPECT_NE(other.DeCrypt(Cipher(kKey).EnCrypt(plain)), plain);
}

TEST(Cipher, CopiesCipherAlike)
{
    const Cipher a(kKey);
    Cipher b(QStringLiteral("x"));
    b = a;
    const Cipher c(b);
    EXPECT_EQ(c.EnCrypt(QStringLiteral("甘草")), a.EnCrypt(QStringLiteral("甘草")));
}

struct MalformedCase
{
    const char16_t *hex;
    const char16_t *message;
};

class CipherMalformed : public testing::TestWithParam<MalformedCase>
{
};

TEST_P(CipherMalformed, GivesEmptyTextAndTheMessage)
{
    QString error;
    EXPECT_TRUE(Cipher(kKey).DeCrypt(QString::fromUtf16(GetParam().hex), &error).isEmpty());
    EXPECT_EQ(error, QString::fromUtf16(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Inputs, CipherMalformed,
    testing::Values(MalformedCase { u"ABC", u"Error Length 3: not a Hex String" },
        MalformedCase { u"0", u"Error Length 1: not a Hex String" },
        MalformedCase { u"00112233445566778899AABBCCDDEEFG", u"Error: not a Hex PChar: G" },
        MalformedCase { u"0x", u"Error: not a Hex PChar: x" },
        MalformedCase { u"白芍", u"Error: not a Hex PChar: 白" },
        MalformedCase { u"00", u"Invalid Buffer Size for Decryption" },
        MalformedCase {
            u"00112233445566778899AABBCCDDEEFF00", u"Invalid Buffer Size for Decryption" }));

} // namespace
} // namespace hs
