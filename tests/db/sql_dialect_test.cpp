// How a statement written once reads on each engine.
#include "data/db/sql_dialect.h"

#include <gtest/gtest.h>

using namespace hs;

namespace {

// One statement as it is written and the text expected from each engine. The literals are UTF-8
// and become QString in the test body.
struct DialectCase
{
    const char *text;
    const char *sqlite;
    const char *postgres;
};

class AdaptSqlTest : public ::testing::TestWithParam<DialectCase>
{
};

// Both engines are checked for each case, so a rewrite meant for one also has to leave the other's
// text right.
TEST_P(AdaptSqlTest, ReadsAsTheEngineExpects)
{
    const DialectCase &c = GetParam();
    EXPECT_EQ(adaptSql(QString::fromUtf8(c.text), SqlDialect::Sqlite), QString::fromUtf8(c.sqlite));
    EXPECT_EQ(
        adaptSql(QString::fromUtf8(c.text), SqlDialect::Postgres), QString::fromUtf8(c.postgres));
}

// Bracketed names become double-quoted on both engines, but a[1] stays, because there the bracket
// directly follows a name and is a subscript. LIKE turns into ILIKE on Postgres as an operator,
// not inside :like or t.like. CURRENT_TIMESTAMP is replaced on SQLite alone.
INSTANTIATE_TEST_SUITE_P(Cases, AdaptSqlTest,
    ::testing::Values(DialectCase { "SELECT id FROM tcm.[user] WHERE userid = :u",
                          "SELECT id FROM tcm.\"user\" WHERE userid = :u",
                          "SELECT id FROM tcm.\"user\" WHERE userid = :u" },
        DialectCase { "SELECT [OR] FROM ai_tcm.syn", "SELECT \"OR\" FROM ai_tcm.syn",
            "SELECT \"OR\" FROM ai_tcm.syn" },
        DialectCase { "WHERE name like :like AND t.like = 1",
            "WHERE name like :like AND t.like = 1", "WHERE name ILIKE :like AND t.like = 1" },
        DialectCase { "INSERT INTO t (d) VALUES (CURRENT_TIMESTAMP)",
            "INSERT INTO t (d) VALUES ((strftime('%Y-%m-%dT%H:%M:%f','now','localtime')))",
            "INSERT INTO t (d) VALUES (CURRENT_TIMESTAMP)" },
        // Literals, quoted names and comments stay as written.
        DialectCase { "SELECT '[user] LIKE', \"[x]\" -- [y] LIKE\n/* [z] */ [w]",
            "SELECT '[user] LIKE', \"[x]\" -- [y] LIKE\n/* [z] */ \"w\"",
            "SELECT '[user] LIKE', \"[x]\" -- [y] LIKE\n/* [z] */ \"w\"" },
        DialectCase { "SELECT 'it''s [a]' || [b], a[1]", "SELECT 'it''s [a]' || \"b\", a[1]",
            "SELECT 'it''s [a]' || \"b\", a[1]" }));

// The text has the same shape as the strftime expression used for CURRENT_TIMESTAMP on SQLite,
// milliseconds included, so comparing text also compares times. A mixed shape would sort wrongly.
TEST(AdaptValueTest, DatesBecomeLocalTextThatSortsWithStoredTimes)
{
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(adaptValue(at, SqlDialect::Postgres).toString(), "2024-03-05T14:07:09.000");
    // A UTC value is turned back into local time first, so the text is 14:07:09 in whatever zone
    // the test runs.
    EXPECT_EQ(adaptValue(at.toUTC(), SqlDialect::Sqlite).toString(), "2024-03-05T14:07:09.000");
    EXPECT_EQ(adaptValue(QDate(2024, 3, 5), SqlDialect::Sqlite).toString(), "2024-03-05");
    EXPECT_EQ(adaptValue(42, SqlDialect::Sqlite), QVariant(42));
    EXPECT_TRUE(adaptValue(QVariant(), SqlDialect::Sqlite).isNull());
}

// Surrounding blanks are dropped before the number is read, so " 7 " binds as 7, while "7a" stays
// text as a whole. A null string keeps the string type.
TEST(IdValueTest, WholeNumbersBindAsNumbersAnythingElseAsText)
{
    EXPECT_EQ(idValue(QStringLiteral("12")), QVariant(qlonglong(12)));
    EXPECT_EQ(idValue(QStringLiteral(" 7 ")), QVariant(qlonglong(7)));
    EXPECT_EQ(idValue(QStringLiteral("7a")), QVariant(QStringLiteral("7a")));
    EXPECT_EQ(idValue(QString()).typeId(), QMetaType::QString);
}

// A blank or a T may separate date and time, and a bare date means the start of that day.
// Unreadable text and a null value give an invalid QDateTime.
TEST(SqlDateTimeTest, ReadsEveryFormTheEnginesReturn)
{
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(sqlDateTime(QString("2024-03-05 14:07:09")), at);
    EXPECT_EQ(sqlDateTime(QString("2024-03-05T14:07:09.000")), at);
    EXPECT_EQ(sqlDateTime(at), at);
    EXPECT_EQ(sqlDateTime(QString("2024-03-05")), QDate(2024, 3, 5).startOfDay());
    EXPECT_FALSE(sqlDateTime(QString("yesterday")).isValid());
    EXPECT_FALSE(sqlDateTime(QVariant()).isValid());
}

} // namespace
