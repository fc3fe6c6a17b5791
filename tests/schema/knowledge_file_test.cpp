#include "data/schema/knowledge_file.h"
#include "data/schema/schema_script.h"
#include "tests/schema/schema_test_support.h"
#include "tests/support/temp_program_dir.h"

#include <gtest/gtest.h>

namespace hs::test {
namespace {

struct CellCase
{
    const char *written;
    const char *meant;
};

class UnescapeCell : public ::testing::TestWithParam<CellCase>
{
};

TEST_P(UnescapeCell, TurnsEscapesIntoTheirCharacters)
{
    const QString written = QString::fromUtf8(GetParam().written);
    const QString meant = QString::fromUtf8(GetParam().meant);
    EXPECT_EQ(str(KnowledgeFile::unescapeCell(written)), str(meant));
    EXPECT_EQ(str(KnowledgeFile::unescapeCell(KnowledgeFile::escapeCell(meant))), str(meant));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnescapeCell,
    ::testing::Values(CellCase { "plain 文本", "plain 文本" }, CellCase { "a\\tb", "a\tb" },
        CellCase { "line\\nnext", "line\nnext" }, CellCase { "back\\\\slash", "back\\slash" },
        CellCase { "\\\\n", "\\n" }, CellCase { "\\x stays", "\\x stays" },
        CellCase { "ends with \\", "ends with \\" }));

TEST(KnowledgeFileRead, SkipsCommentsAndEmptyLinesAndKeepsLineNumbers)
{
    TempProgramDir dir;
    const QString path = writeFile(dir, QStringLiteral("loc.tbltree.tsv"),
        "\xEF\xBB\xBF# comment\r\ntblname\ttree\r\n\r\nope\t\\t\xE9\x92\x88\r\n"
        "# another\nx\t\n");
    KnowledgeFile f;
    QString error;
    ASSERT_TRUE(f.read(path, &error)) << str(error);
    EXPECT_EQ(str(f.place), "loc");
    EXPECT_EQ(str(f.table), "tbltree");
    EXPECT_EQ(f.header, (QStringList { QStringLiteral("tblname"), QStringLiteral("tree") }));
    ASSERT_EQ(f.rows.size(), 2);
    EXPECT_EQ(str(f.rows[0][1]), "\t针");
    EXPECT_EQ(f.rows[1][1], QString());
    EXPECT_EQ(f.lines, (QList<int> { 4, 6 }));
}

struct BadFile
{
    const char *name;
    const char *content;
    const char *messagePart;
};

class KnowledgeFileRefuses : public ::testing::TestWithParam<BadFile>
{
};

TEST_P(KnowledgeFileRefuses, NamesTheProblem)
{
    TempProgramDir dir;
    const QString path = writeFile(dir, QString::fromUtf8(GetParam().name), GetParam().content);
    KnowledgeFile f;
    QString error;
    EXPECT_FALSE(f.read(path, &error));
    EXPECT_NE(str(error).find(GetParam().messagePart), std::string::npos) << str(error);
}

INSTANTIATE_TEST_SUITE_P(Cases, KnowledgeFileRefuses,
    ::testing::Values(
        BadFile { "loc.aliases.tsv", "type\tid\n1\t2\t3\n", ":2: 3 cells, the header names 2" },
        BadFile { "loc.aliases.tsv", "type\ttype\n", "repeated column name 'type'" },
        BadFile { "loc.aliases.tsv", "# only a comment\n", "no header line" },
        BadFile { "aliases.tsv", "type\n", "not <place>.<table>.tsv" }));

TEST(SplitSqlScript, SplitsAtStatementEndsOnly)
{
    const QStringList statements = splitSqlScript(
        QStringLiteral("-- a comment; with a semicolon\nCREATE TABLE a (x TEXT DEFAULT 'a;b');\n"
                       "CREATE TABLE \"b;c\" (y INTEGER); ;\n  -- trailing\n"));
    ASSERT_EQ(statements.size(), 2);
    EXPECT_EQ(str(statements[0]), "CREATE TABLE a (x TEXT DEFAULT 'a;b')");
    EXPECT_EQ(str(statements[1]), "CREATE TABLE \"b;c\" (y INTEGER)");
}

} // namespace
} // namespace hs::test
