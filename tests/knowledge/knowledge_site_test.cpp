// The offline knowledge pages: a new demo installation gets them, and the pages are
// where the program's literature search and help link look for them.
#include "app/core/lit_search.h"
#include "data/db/install_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace {

QString RunAdmin(const QStringList &args, int *exitCode)
{
    QProcess p;
    p.setProgram(QStringLiteral(HS_ADMIN_PATH));
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    p.waitForFinished(120000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

QString ReadPage(const QString &address)
{
    const QUrl url(address);
    if (!url.isLocalFile())
        return {};
    QFile f(url.toLocalFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(KnowledgeSite, DemoInstallationOpensItsOwnPages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int code = 0;
    const QString log = RunAdmin({QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--dir"), dir.path()},
                                 &code);
    ASSERT_EQ(code, 0) << log.toStdString();

    const hs::InstallSettings s = hs::InstallSettings::load(dir.path());
    ASSERT_TRUE(s.siteBase.startsWith(QStringLiteral("file://"))) << s.siteBase.toStdString();

    // The addresses the literature search builds: formula 桂枝汤 (1002), herb 麻黄 (1),
    // syndrome 1, and the help page of the main window.
    const QString gui = ReadPage(hs::LitAddress(s.siteBase, QStringLiteral("6"), QStringLiteral("1002")));
    EXPECT_TRUE(gui.contains(QStringLiteral("<h1>桂枝汤</h1>"))) << "pre/1002.html";
    EXPECT_TRUE(gui.contains(QStringLiteral("《伤寒论》")));
    EXPECT_TRUE(gui.contains(QStringLiteral(">桂枝</a></td><td>9 g")));
    const QString herb = ReadPage(hs::LitAddress(s.siteBase, QStringLiteral("5"), QStringLiteral("1")));
    EXPECT_TRUE(herb.contains(QStringLiteral("<h1>麻黄</h1>"))) << "herb/1.html";
    const QString syn = ReadPage(hs::LitAddress(s.siteBase, QStringLiteral("2"), QStringLiteral("1")));
    EXPECT_TRUE(syn.contains(QStringLiteral("治法"))) << "syn/1.html";
    EXPECT_FALSE(ReadPage(s.siteBase + QStringLiteral("help_ai.html")).isEmpty());

    // A toxic herb's page shows its maximum, pregnancy mark and incompatible partners.
    const QString gansui = ReadPage(s.siteBase + QStringLiteral("herb/94.html"));
    EXPECT_TRUE(gansui.contains(QStringLiteral("日最大量 1.5 g")));
    EXPECT_TRUE(gansui.contains(QStringLiteral("孕妇禁用")));
    EXPECT_TRUE(gansui.contains(QStringLiteral("甘草")));

    // Writing the site again replaces it whole and keeps the address.
    const QString again = RunAdmin({QStringLiteral("site"), QStringLiteral("--dir"), dir.path()}, &code);
    ASSERT_EQ(code, 0) << again.toStdString();
    EXPECT_EQ(hs::InstallSettings::load(dir.path()).siteBase, s.siteBase);
    EXPECT_FALSE(ReadPage(hs::LitAddress(s.siteBase, QStringLiteral("6"), QStringLiteral("1002"))).isEmpty());
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("site.new"))).exists());
}

} // namespace
