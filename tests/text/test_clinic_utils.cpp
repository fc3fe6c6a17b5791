#include "data/text/clinic_utils.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace hs {
namespace {

// The 35 characters user input may not contain.
constexpr char16_t kForbidden[] = u"`~@#$%^&_+=;\"\u201C\u201D,.\u3001?\uFF1F\u3002|"
                                  u"\u300A\u300B\u3010\u3011\uFF5B\uFF5D[]{}<>'";
static_assert(std::size(kForbidden) - 1 == 35);

class ChkChrForbidden : public testing::TestWithParam<char16_t>
{
};

TEST_P(ChkChrForbidden, RejectsTheText)
{
    EXPECT_TRUE(ChkChr(QStringLiteral("张三") + QChar(GetParam()) + QStringLiteral("1")));
}

INSTANTIATE_TEST_SUITE_P(Characters, ChkChrForbidden,
    testing::ValuesIn(std::begin(kForbidden), std::end(kForbidden) - 1));

class ChkChrAllowed : public testing::TestWithParam<const char16_t *>
{
};

TEST_P(ChkChrAllowed, AcceptsTheText)
{
    EXPECT_FALSE(ChkChr(QString::fromUtf16(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Texts, ChkChrAllowed,
    testing::Values(u"", u"张三-2", u"Zhang San 12", u"白芍，甘草", u"a/b:c(d)e!f*g", u"（）：！",
        u"\u3000\t"));

struct FmtIdCase
{
    const char *id;
    const char *expected;
};

class FmtIdTest : public testing::TestWithParam<FmtIdCase>
{
};

TEST_P(FmtIdTest, PadsToFiveCharacters)
{
    EXPECT_EQ(FmtId(QString::fromLatin1(GetParam().id)), QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Ids, FmtIdTest,
    testing::Values(FmtIdCase { "12", "00012" }, FmtIdCase { "123456", "123456" },
        FmtIdCase { "12345", "12345" }, FmtIdCase { "", "00000" }, FmtIdCase { "7", "00007" }));

TEST(GetOutpatNum, DateClinicAndTime)
{
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(GetOutpatNum(QStringLiteral("12"), at), QStringLiteral("240305_00012140709"));
    EXPECT_EQ(GetOutpatNum(QStringLiteral("123456"), at), QStringLiteral("240305_123456140709"));
    EXPECT_EQ(GetOutpatNum(QStringLiteral("1"), QDateTime(QDate(2031, 12, 31), QTime(0, 0, 1))),
        QStringLiteral("311231_00001000001"));
}

struct AgeCase
{
    int ageAtRegistration;
    const char *regDate;
    QDate today;
    int expected;
};

class CalaAgeTest : public testing::TestWithParam<AgeCase>
{
};

TEST_P(CalaAgeTest, CountsCalendarYears)
{
    const AgeCase &c = GetParam();
    EXPECT_EQ(CalaAge(c.ageAtRegistration, QString::fromLatin1(c.regDate), c.today),
        QString::number(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Dates, CalaAgeTest,
    testing::Values(AgeCase { 30, "2023-12-31", QDate(2024, 1, 1), 31 },
        AgeCase { 30, "2023/12/31 23:59:59", QDate(2024, 1, 1), 31 },
        AgeCase { 30, "2023-12-31T08:00:00.000", QDate(2024, 1, 1), 31 },
        AgeCase { 5, "2024-01-01", QDate(2024, 12, 31), 5 },
        AgeCase { 40, "2020-06-15 10:00:00", QDate(2025, 6, 14), 45 },
        AgeCase { 30, "", QDate(2024, 1, 1), 30 + 2024 - 1899 },
        AgeCase { 30, "not a date", QDate(2024, 1, 1), 30 + 2024 - 1899 }));

struct DateCase
{
    const char *text;
    QDateTime expected;
};

class ConverDateTest : public testing::TestWithParam<DateCase>
{
};

TEST_P(ConverDateTest, ReadsTheDatabaseForms)
{
    EXPECT_EQ(ConverDate(QString::fromLatin1(GetParam().text)), GetParam().expected)
        << GetParam().text;
}

QDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

INSTANTIATE_TEST_SUITE_P(Forms, ConverDateTest,
    testing::Values(DateCase { "2024-03-05", dt(2024, 3, 5) },
        DateCase { "2024/03/05", dt(2024, 3, 5) }, DateCase { "2024-3-5", dt(2024, 3, 5) },
        DateCase { "2024/3/05 7:08", dt(2024, 3, 5, 7, 8) },
        DateCase { "2024-03-05 14:07:09", dt(2024, 3, 5, 14, 7, 9) },
        DateCase { "2024-03-05 14:07:09.123", dt(2024, 3, 5, 14, 7, 9, 123) },
        DateCase { "2024-03-05 14:07:09.5", dt(2024, 3, 5, 14, 7, 9, 500) },
        DateCase { "2024-03-05 14:07:09.123456", dt(2024, 3, 5, 14, 7, 9, 123) },
        DateCase { "2024-03-05T14:07:09", dt(2024, 3, 5, 14, 7, 9) },
        DateCase { "2024-03-05T14:07:09.000", dt(2024, 3, 5, 14, 7, 9) },
        DateCase { " 2024-03-05 ", dt(2024, 3, 5) }, DateCase { "", zeroDateTime() },
        DateCase { "2024-02-30", zeroDateTime() },
        DateCase { "2024-03-05 25:00:00", zeroDateTime() },
        DateCase { "05-03-2024", zeroDateTime() }, DateCase { "2024.03.05", zeroDateTime() },
        DateCase { "20240305", zeroDateTime() }, DateCase { "2024-03-05 abc", zeroDateTime() }));

TEST(ConverDate, ZoneStampsTurnIntoLocalTime)
{
    const QDateTime utc(QDate(2024, 3, 5), QTime(6, 7, 9), QTimeZone::utc());
    EXPECT_EQ(ConverDate(QStringLiteral("2024-03-05T06:07:09Z")), utc.toLocalTime());
    EXPECT_EQ(ConverDate(QStringLiteral("2024-03-05 14:07:09+08:00")), utc.toLocalTime());
    EXPECT_EQ(ConverDate(QStringLiteral("2024-03-05 14:07:09+08")), utc.toLocalTime());
}

TEST(ConverDate, ZeroDateTimeIsThe30thOfDecember1899)
{
    EXPECT_EQ(zeroDateTime(), dt(1899, 12, 30));
}

} // namespace
} // namespace hs
