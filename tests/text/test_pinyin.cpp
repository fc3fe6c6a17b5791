#include "data/text/gbk.h"
#include "data/text/pinyin.h"

#include <gtest/gtest.h>

namespace hs {
namespace {

struct StrCase
{
    const char16_t *text;
    const char16_t *defaultText;
    const char16_t *expected;
};

class PinyinStr : public testing::TestWithParam<StrCase>
{
};

TEST_P(PinyinStr, GivesInitials)
{
    const StrCase &c = GetParam();
    EXPECT_EQ(GetHZPYStr(QString::fromUtf16(c.text), QString::fromUtf16(c.defaultText)),
        QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Texts, PinyinStr,
    testing::Values(StrCase { u"白芍ab1", u"", u"BSab1" },
        StrCase { u"Ab 1-/:()!*\u0080", u"", u"Ab 1-/:()!*\u0080" }, // up to 128 unchanged
        StrCase { u"丂白", u"", u"B" }, // in neither table: dropped
        StrCase { u"丂白", u"*", u"*B" },
        StrCase { u"白\U0001F600芍", u"#", u"B#S" }, // one character, one default
        StrCase { u"盄", u"", u"" }, // GBK code between level-1 codes, not GB2312
        StrCase { u"，", u"", u"" }, // GB2312 punctuation has no initial
        StrCase { u"当归川芎熟地黄", u"", u"DGCXSDH" },
        StrCase { u"嗌讴锕", u"", u"AOA" })); // second table

struct CharCase
{
    char16_t ch;
    char letter;
};

class PinyinChar : public testing::TestWithParam<CharCase>
{
};

TEST_P(PinyinChar, GivesItsInitial)
{
    EXPECT_EQ(GetHZPY(QChar(GetParam().ch), QStringLiteral("?")),
        QString(QLatin1Char(GetParam().letter)));
}

// First and last character of every range of GB2312 level 1.
INSTANTIATE_TEST_SUITE_P(RangeBoundaries, PinyinChar,
    testing::Values(CharCase { u'啊', 'A' }, CharCase { u'澳', 'A' }, CharCase { u'芭', 'B' },
        CharCase { u'怖', 'B' }, CharCase { u'擦', 'C' }, CharCase { u'错', 'C' },
        CharCase { u'搭', 'D' }, CharCase { u'堕', 'D' }, CharCase { u'蛾', 'E' },
        CharCase { u'贰', 'E' }, CharCase { u'发', 'F' }, CharCase { u'咐', 'F' },
        CharCase { u'噶', 'G' }, CharCase { u'过', 'G' }, CharCase { u'哈', 'H' },
        CharCase { u'祸', 'H' }, CharCase { u'击', 'J' }, CharCase { u'骏', 'J' },
        CharCase { u'喀', 'K' }, CharCase { u'阔', 'K' }, CharCase { u'垃', 'L' },
        CharCase { u'络', 'L' }, CharCase { u'妈', 'M' }, CharCase { u'穆', 'M' },
        CharCase { u'拿', 'N' }, CharCase { u'诺', 'N' }, CharCase { u'哦', 'O' },
        CharCase { u'沤', 'O' }, CharCase { u'啪', 'P' }, CharCase { u'瀑', 'P' },
        CharCase { u'期', 'Q' }, CharCase { u'群', 'Q' }, CharCase { u'然', 'R' },
        CharCase { u'弱', 'R' }, CharCase { u'撒', 'S' }, CharCase { u'所', 'S' },
        CharCase { u'塌', 'T' }, CharCase { u'唾', 'T' }, CharCase { u'挖', 'W' },
        CharCase { u'误', 'W' }, CharCase { u'昔', 'X' }, CharCase { u'迅', 'X' },
        CharCase { u'压', 'Y' }, CharCase { u'孕', 'Y' }, CharCase { u'匝', 'Z' },
        CharCase { u'座', 'Z' }));

// The second table, including its first and last GB2312 characters.
INSTANTIATE_TEST_SUITE_P(SecondTable, PinyinChar,
    testing::Values(CharCase { u'亍', 'C' }, CharCase { u'齄', 'Z' }, CharCase { u'讴', 'O' },
        CharCase { u'怄', 'O' }, CharCase { u'瓯', 'O' }, CharCase { u'耦', 'O' },
        CharCase { u'嚄', 'O' }, CharCase { u'芍', 'S' }, CharCase { u'芎', 'X' },
        CharCase { u'芪', 'Q' }, CharCase { u'茯', 'F' }, CharCase { u'苓', 'L' },
        CharCase { u'豉', 'C' }, CharCase { u'菟', 'T' }, CharCase { u'嗌', 'A' },
        CharCase { u'锕', 'A' }));

TEST(Pinyin, UnknownCharacterGivesTheDefault)
{
    EXPECT_EQ(GetHZPY(QChar(u'丂'), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(GetHZPY(QChar(u'a'), QString()), QString());
}

TEST(PinyinSecondTable, RowsInLetterOrder)
{
    QString letters;
    for (const PinyinRow &row : pinyinSecondTable()) {
        letters.append(QLatin1Char(row.letter));
        EXPECT_FALSE(row.chars.isEmpty()) << row.letter;
    }
    EXPECT_EQ(letters, QStringLiteral("ABCDEFGHJKLMNOPQRSTWXYZ"));
}

TEST(PinyinSecondTable, RowOAndStartOfRowA)
{
    const auto rows = pinyinSecondTable();
    EXPECT_EQ(rows[13].chars.toString(), QStringLiteral("讴怄瓯耦嚄"));
    EXPECT_TRUE(rows[0].chars.startsWith(QStringLiteral("锕捱嗳嗌嫒瑷")));
}

TEST(PinyinSecondTable, EveryGb2312CharacterHasAnInitial)
{
    // Rows B0..F7 of GB2312 hold the hanzi; codes D7FA..D7FE are unassigned.
    for (int hi = 0xB0; hi <= 0xF7; ++hi) {
        for (int lo = 0xA1; lo <= 0xFE; ++lo) {
            if (hi == 0xD7 && lo >= 0xFA)
                continue;
            const char bytes[] = { static_cast<char>(hi), static_cast<char>(lo) };
            const QString ch = fromGbk(QByteArray(bytes, 2));
            ASSERT_EQ(ch.size(), 1);
            EXPECT_FALSE(GetHZPY(ch.at(0), QString()).isEmpty())
                << std::hex << hi << lo << " " << ch.toStdString();
        }
    }
}

} // namespace
} // namespace hs
