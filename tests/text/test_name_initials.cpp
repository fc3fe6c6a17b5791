#include "data/text/name_initials.h"
#include "data/text/pinyin.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *name;
    const char *expected;
};

class NameInitialsTest : public ::testing::TestWithParam<Case>
{
protected:
    static hs::NameInitials Words()
    {
        hs::NameInitials w;
        // Words as the knowledge stores them (real readings).
        for (const auto &[word, ini] : {std::pair{"人参", "RS"}, {"白术", "BZ"}, {"丹参", "DS"},
                                        {"党参", "DS"}, {"萆薢", "BX"}, {"调胃承气汤", "TWCQT"},
                                        {"人参败毒散", "RSBDS"}})
            EXPECT_TRUE(w.addWord(QString::fromUtf8(word), QString::fromLatin1(ini)));
        return w;
    }
};

TEST_P(NameInitialsTest, KnownWordsFirstThenTheCodePage)
{
    static const hs::NameInitials words = Words();
    EXPECT_EQ(words.initials(QString::fromUtf8(GetParam().name)).toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, NameInitialsTest,
    ::testing::Values(Case{"人参片", "RSP"},         // word + code page
                      Case{"炒白术", "CBZ"},         // code page + word
                      Case{"党参丹参", "DSDS"},      // two words in a row
                      Case{"人参败毒散", "RSBDS"},   // the longest word wins
                      Case{"粉萆薢", "FBX"},         // 薢 has no code-page initial
                      Case{"参须", "CX"},            // unknown word: code page
                      Case{"黄芪(蜜炙)10g", "HQ(MZ)10g"}));

TEST(NameInitials, RefusesWordsWhoseInitialsDoNotFit)
{
    hs::NameInitials w;
    EXPECT_FALSE(w.addWord(QStringLiteral("人参"), QStringLiteral("R")));
    EXPECT_FALSE(w.addWord(QStringLiteral("人参a"), QStringLiteral("RSA")));
    EXPECT_FALSE(w.addWord(QStringLiteral("人参"), QStringLiteral("rs")));
    EXPECT_FALSE(w.addWord(QStringLiteral("参"), QStringLiteral("S")));
    EXPECT_TRUE(w.addWord(QStringLiteral("人参"), QStringLiteral("RS")));
    EXPECT_FALSE(w.addWord(QStringLiteral("人参"), QStringLiteral("RC")));
    EXPECT_EQ(w.wordCount(), 1);
    // Without words the result is the program's own initials.
    EXPECT_EQ(hs::NameInitials().initials(QStringLiteral("人参片")), hs::GetHZPYStr(QStringLiteral("人参片"), QString()));
}

} // namespace
