#include "data/text/money.h"

#include <gtest/gtest.h>

namespace hs {
namespace {

QString Q(const char *s)
{
    return QString::fromUtf8(s);
}

TEST(Money, ParsesPlainDecimalsOnly)
{
    const struct
    {
        const char *text;
        std::optional<qint64> value;
    } cases[] = {{"12", 120000}, {" 0.35 ", 3500}, {"-3", -30000}, {"0.0625", 625},
                 {"10g", std::nullopt}, {"1e3", std::nullopt}, {"", std::nullopt},
                 {"1.23456", std::nullopt}, {".", std::nullopt}, {"１２", std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(ParseFixed(Q(c.text)), c.value) << c.text;
    EXPECT_EQ(FormatFixed(1500), Q("0.15"));
    EXPECT_EQ(FormatFixed(123600), Q("12.36"));
    EXPECT_EQ(FormatFixed(625), Q("0.0625"));
    EXPECT_EQ(FormatFixed(PriceFromDouble(12.5)), Q("12.50"));
}

TEST(Money, StoredAmountsAreReadExactlyAndRoundedOnce)
{
    const struct
    {
        QVariant stored;
        qint64 fen;
        qint64 yuan;
    } cases[] = {
        {Q("10.5"), 1050, 11},
        {Q("120.0000"), 12000, 120},
        {Q("0.005"), 1, 0},
        // Rounded once: 10.495 is 10 yuan, not 10.50 and then 11.
        {Q("10.495"), 1050, 10},
        {Q("-1.5"), -150, -2},
        {QVariant(0.1 + 0.2), 30, 0}, // a real SQLite summed
        {Q("1.0e2"), 10000, 100},
        {QVariant(), 0, 0},
        {Q(""), 0, 0},
    };
    for (const auto &c : cases) {
        const Money m = Money::Stored(c.stored);
        EXPECT_EQ(m.Fen(), c.fen) << c.stored.toString().toStdString();
        EXPECT_EQ(m.Yuan(), c.yuan) << c.stored.toString().toStdString();
    }
}

TEST(Money, AVisitsOrdersAddExactlyAndRoundHalvesAwayFromZero)
{
    const auto yuan = [](const char *text) { return Money::Fixed(*ParseFixed(Q(text))); };
    EXPECT_EQ((yuan("12.5") + yuan("30") + yuan("7")).Yuan(), 50);
    EXPECT_EQ(yuan("0.4999").Yuan(), 0);
    EXPECT_EQ(yuan("0.5").Yuan(), 1);
    EXPECT_EQ((-yuan("0.5")).Yuan(), -1);
    EXPECT_EQ(yuan("13.5").YuanText(), Q("14"));
    // 0.0625 yuan x 0.5 is exact below the catalogue's four decimals.
    EXPECT_EQ(Money::Line(625, 5000).ExactText(), Q("0.03125"));
}

} // namespace
} // namespace hs
