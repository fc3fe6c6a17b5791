#include "data/text/gbk.h"

#include <gtest/gtest.h>

namespace hs {
namespace {

struct GbkCase
{
    const char16_t *text;
    const char *bytes;
};

class GbkTest : public testing::TestWithParam<GbkCase>
{
};

TEST_P(GbkTest, EncodesAndDecodes)
{
    const QString text = QString::fromUtf16(GetParam().text);
    const QByteArray bytes(GetParam().bytes);
    EXPECT_EQ(toGbk(text), bytes);
    EXPECT_EQ(fromGbk(bytes), text);
}

INSTANTIATE_TEST_SUITE_P(Texts, GbkTest,
    testing::Values(GbkCase { u"", "" }, GbkCase { u"abc 123", "abc 123" },
        GbkCase { u"白芍", "\xB0\xD7\xC9\xD6" },
        GbkCase { u"a丂b",
            "a\x81\x40"
            "b" },
        GbkCase { u"，：", "\xA3\xAC\xA3\xBA" }));

class GbkUnrepresentableTest
    : public testing::TestWithParam<std::pair<const char16_t *, const char *>>
{
};

TEST_P(GbkUnrepresentableTest, BecomesQuestionMark)
{
    EXPECT_EQ(toGbk(QString::fromUtf16(GetParam().first)), QByteArray(GetParam().second));
}

INSTANTIATE_TEST_SUITE_P(Characters, GbkUnrepresentableTest,
    testing::Values(std::pair { u"a\U0001F600b", "a?b" }, // outside the BMP
        std::pair { u"\uD55C\uAD6D", "??" }, // Hangul
        std::pair { u"白\u0E01", "\xB0\xD7?" }));

TEST(Gbk, StraySurrogateBecomesQuestionMark)
{
    const QString text = QString(QChar(0xD800)) + QLatin1Char('x');
    EXPECT_EQ(toGbk(text), QByteArray("?x"));
}

TEST(Gbk, InvalidBytesDecodeAsReplacementCharacter)
{
    EXPECT_EQ(fromGbk(QByteArray("a\xFF"
                                 "b")),
        QStringLiteral(u"a\uFFFDb"));
    EXPECT_EQ(fromGbk(QByteArray("a\xB0")), QStringLiteral(u"a\uFFFD")); // cut in half
}

} // namespace
} // namespace hs
