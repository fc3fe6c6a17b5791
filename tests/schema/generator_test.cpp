#include "data/db/dmserver.h"
#include "data/schema/knowledge_generator.h"
#include "data/schema/knowledge_import.h"
#include "data/text/cipher.h"
#include "engine/loaders/knowledge_loader.h"
#include "tests/schema/schema_test_support.h"
#include "tests/support/recording_sink.h"

#include <QFile>

#include <gtest/gtest.h>

namespace hs::test {
namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(GenerateKnowledge, WritesRulesTheProgramLoadsWithoutDefects)
{
    TempProgramDir out;
    KnowledgeGenerateOptions g;
    g.syndromes = 300;
    g.aliases = 700;
    g.seed = 7;
    g.outDir = out.filePath(QStringLiteral("set"));
    QStringList written;
    QString error;
    ASSERT_TRUE(generateKnowledge(g, &written, &error)) << str(error);
    ASSERT_EQ(written.size(), 2);

    ProvisionOptions o;
    o.knowledgeDir = g.outDir;
    o.demo = true;
    ProvisionedInstallation inst(InstallSettings::Backend::Sqlite, o);
    ASSERT_TRUE(inst.result().ok) << str(inst.result().error);

    RecordingSink sink;
    TDMServer db(inst.settings(), &sink);
    const Cipher cipher(inst.settings().keyText);
    KnowledgeLoader loader(db, cipher);
    DiseaseTable table;
    ASSERT_EQ(loader.LoadData(table), LoadOutcome::Done) << str(loader.lastError());
    EXPECT_EQ(table.MaxId(), 300);
    for (const auto &d : table.defects())
        ADD_FAILURE() << "syndrome " << d.syndromeId << " " << d.field << ": " << d.message;
    TAlieaseList aliases;
    ASSERT_EQ(loader.GetAliases(aliases), LoadOutcome::Done) << str(loader.lastError());
    EXPECT_EQ(aliases.size(), 700u);
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST(GenerateKnowledge, SameSeedSameFilesAndNoOverwriteByDefault)
{
    TempProgramDir out;
    KnowledgeGenerateOptions g;
    g.syndromes = 50;
    g.aliases = 80;
    g.outDir = out.filePath(QStringLiteral("a"));
    QStringList first;
    QStringList second;
    QString error;
    ASSERT_TRUE(generateKnowledge(g, &first, &error)) << str(error);
    EXPECT_FALSE(generateKnowledge(g, &second, &error));
    EXPECT_NE(str(error).find("exists"), std::string::npos) << str(error);
    g.outDir = out.filePath(QStringLiteral("b"));
    ASSERT_TRUE(generateKnowledge(g, &second, &error)) << str(error);
    EXPECT_EQ(readAll(first[0]), readAll(second[0]));
    EXPECT_EQ(readAll(first[1]), readAll(second[1]));
}

} // namespace
} // namespace hs::test
