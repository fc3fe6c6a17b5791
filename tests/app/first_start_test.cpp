// The first start of a program folder without an installation: the window
// makes a new clinic on this computer, or joins a desk to a clinic on the
// central server, through the real hengsu-admin, and the login window that
// follows signs in to what it made.
#include "app/core/first_start.h"
#include "app/ui/first_start_frm.h"
#include "app/ui/login_frm.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tpanel.h"
#include "data/db/set_ini.h"
#include "tests/app/app_fixture.h"
#include "tests/support/click_under_point.h"
#include "tests/support/find_part.h"
#include "tests/support/provisioned_install.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

using namespace hs;
using namespace hs::test;

namespace {

void typeInto(QLineEdit *e, const QString &text)
{
    ClickOn(e);
    e->selectAll();
    QTest::keyClicks(e, text);
}

// Signs in on the installation in programDir with a real data module.
void signIn(const QString &programDir, const QString &user, const QString &password,
            const QString &shopName)
{
    QString error;
    const InstallSettings settings = InstallSettings::load(programDir, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    RecordingSink sink;
    TDMServer db(settings, &sink);
    const Cipher cipher(settings.keyText);
    const FixedClock clock{QDateTime::currentDateTime()};
    RecordingLauncher launcher;
    ScriptedQuestionBox question;
    FakeLoads loads;
    AppEnv env;
    env.db = &db;
    env.cipher = &cipher;
    env.sink = &sink;
    env.clock = &clock;
    env.launcher = &launcher;
    env.question = &question;
    env.loads = &loads;
    env.programDir = programDir;
    TMainWinFrm mainWin(env);
    TLoginFrm login(env, &mainWin);
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    typeInto(Part<QLineEdit>(login, "edtName"), user);
    typeInto(Part<QLineEdit>(login, "edtPwd"), password);
    QTest::keyClick(Part<QLineEdit>(login, "edtPwd"), Qt::Key_Return);
    QTRY_VERIFY2(mainWin.isVisible(), qPrintable(sink.texts().join(u'/')));
    QCOMPARE(mainWin.session().ShopName(), shopName);
    // The version check found the running version: no update offered.
    QVERIFY(launcher.programs.isEmpty());
}

} // namespace

class FirstStartTest : public QObject
{
    Q_OBJECT

private:
    // Runs the window over an empty program folder until it has made the
    // installation (or said why not).
    void finish(TFirstStartFrm &frm)
    {
        ClickOn(frm.pnlOk);
        QTRY_VERIFY_WITH_TIMEOUT(!frm.runner().isRunning() && !frm.lblBusy->isVisible(), 120000);
    }

private slots:
    void newClinicWithTheDemoData()
    {
        TempProgramDir dir;
        RecordingSink sink;
        TFirstStartFrm frm(dir.path(), sink);
        frm.runner().setAdminProgram(QStringLiteral(HS_ADMIN_PROGRAM));
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        // A folder its user may write to holds the installation itself.
        QVERIFY(frm.lblFolder->text().endsWith(QDir::toNativeSeparators(dir.path())));
        QVERIFY(frm.rbLocal->isChecked());
        QVERIFY(frm.chkDemo->isChecked());
        QVERIFY(!frm.edtHost->isEnabled());

        finish(frm);
        QVERIFY2(frm.outcome().ok, qPrintable(sink.texts().join(u'/')));
        QCOMPARE(frm.result(), int(QDialog::Accepted));
        QVERIFY(QFile::exists(dir.path() + QStringLiteral("/db/hengsu.conf")));
        const FirstAccount account = frm.outcome().account;
        QVERIFY(!account.isEmpty());
        // Shown once, in the program's message box.
        QCOMPARE(sink.texts().size(), 1);
        QVERIFY(sink.texts().first().contains(account.userName));
        QVERIFY(sink.texts().first().contains(account.password));

        signIn(dir.path(), account.userName, account.password, QStringLiteral("衡素示范中医馆"));
    }

    void deskOfAClinicOnTheCentralServer()
    {
        TempProgramDir adminDir;
        InstallSettings requested;
        requested.programDir = adminDir.path();
        ProvisionOptions options;
        options.demo = true;
        const ProvisionedInstall server
            = ProvisionForTest(InstallSettings::Backend::Postgres, requested, options);
        if (!server.skipReason.isEmpty())
            QSKIP(qPrintable(server.skipReason));
        QVERIFY2(server.ok(), qPrintable(server.error));
        QVERIFY(server.demo && !server.demo->dbLogin.isEmpty());

        TempProgramDir desk;
        RecordingSink sink;
        TFirstStartFrm frm(desk.path(), sink);
        frm.runner().setAdminProgram(QStringLiteral(HS_ADMIN_PROGRAM));
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        ClickOn(frm.rbCentral);
        QVERIFY(frm.rbCentral->isChecked());
        QVERIFY(frm.edtHost->isEnabled());

        // A box left empty is named before anything runs.
        finish(frm);
        QCOMPARE(sink.texts(), QStringList{QStringLiteral("请填写服务器地址")});
        QVERIFY(!QFile::exists(desk.path() + QStringLiteral("/db/hengsu.conf")));

        typeInto(frm.edtHost, server.settings.host);
        typeInto(frm.edtPort, QString::number(server.settings.port));
        typeInto(frm.edtDatabase, server.settings.database);
        typeInto(frm.edtLogin, server.demo->dbLogin);
        // A wrong password: said plainly, nothing kept, the boxes keep their text.
        typeInto(frm.edtPassword, QStringLiteral("wrong-password"));
        typeInto(frm.edtKey, server.settings.keyText);
        sink.clear();
        finish(frm);
        QVERIFY(!frm.outcome().ok);
        QCOMPARE(sink.texts().size(), 1);
        QVERIFY2(sink.texts().first().startsWith(QStringLiteral("无法连接中心服务器")),
                 qPrintable(sink.texts().first()));
        QVERIFY(!QFile::exists(desk.path() + QStringLiteral("/db/hengsu.conf")));
        QCOMPARE(frm.edtLogin->text(), server.demo->dbLogin);

        typeInto(frm.edtPassword, server.demo->dbPassword);
        sink.clear();
        finish(frm);
        QVERIFY2(frm.outcome().ok, qPrintable(sink.texts().join(u'/')));
        QVERIFY(frm.outcome().account.isEmpty());
        QVERIFY(QFile::exists(desk.path() + QStringLiteral("/db/hengsu.conf")));
        // The settings with the login's password are the owner's only.
        QCOMPARE(QFile::permissions(desk.path() + QStringLiteral("/db/hengsu.conf")),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

        signIn(desk.path(), server.demo->userId, server.demo->password, server.demo->shopName);
    }

    void checksOfTheCentralBoxes_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        const QString k = QStringLiteral("k");
        QTest::newRow("host") << "" << 5432 << k << k << k << k << "请填写服务器地址";
        QTest::newRow("port") << k << 0 << k << k << k << k << "端口应为1至65535之间的数字";
        QTest::newRow("database") << k << 5432 << " " << k << k << k << "请填写数据库名称";
        QTest::newRow("login") << k << 5432 << k << "" << k << k << "请填写本诊所的数据库账号";
        QTest::newRow("password") << k << 5432 << k << k << "" << k << "请填写数据库账号的密码";
        QTest::newRow("key") << k << 5432 << k << k << k << ""
                             << "请填写安装密钥（服务商提供的密钥文字）";
        QTest::newRow("complete") << k << 5432 << k << k << k << k << "";
    }

    void checksOfTheCentralBoxes()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, database);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, key);
        QFETCH(QString, message);
        FirstStartRequest r;
        r.kind = FirstStartRequest::Kind::CentralDesk;
        r.host = host;
        r.port = port;
        r.database = database;
        r.login = login;
        r.password = password;
        r.keyText = key;
        QCOMPARE(ChkFirstStart(r), message);
    }

    void programsCopiedIntoTheUsersFolder()
    {
        TempProgramDir system, user;
        for (const QString &name : {QStringLiteral("hengsu"), QStringLiteral("hengsu-admin"),
                                    QStringLiteral("renova"), QStringLiteral("knowledge/a.tsv"),
                                    QStringLiteral("db/tcm.db"), QStringLiteral("log/hengsu.log")}) {
            QDir(system.path()).mkpath(QFileInfo(name).path());
            QFile f(system.path() + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(name.toUtf8());
            f.close();
            if (!name.contains(u'/'))
                f.setPermissions(f.permissions() | QFile::ExeOwner);
        }
        const QString target = user.path() + QStringLiteral("/hengsu");
        QString error;
        QVERIFY2(CopyProgramFolder(system.path(), target, &error), qPrintable(error));
        QVERIFY(QFileInfo(target + QStringLiteral("/hengsu")).isExecutable());
        QVERIFY(QFile::exists(target + QStringLiteral("/knowledge/a.tsv")));
        // A clinic's data never travel with the programs.
        QVERIFY(!QFile::exists(target + QStringLiteral("/db/tcm.db")));
        QVERIFY(!QFile::exists(target + QStringLiteral("/log/hengsu.log")));

        QFile::remove(system.path() + QStringLiteral("/hengsu-admin"));
        QVERIFY(!CopyProgramFolder(system.path(), user.path() + QStringLiteral("/b"), &error));
        QVERIFY(error.contains(QStringLiteral("不完整")));
    }

    void demoAccountReadFromInitsOutput()
    {
        const FirstAccount a = ReadFirstAccount(QStringLiteral(
            "Installation created in /x (embedded database in db/), 5 knowledge rows, 9 ms.\n"
            "Demo clinic 衡素示范中医馆 (id 2), account of 王医生:\n"
            "  用户名: 13800000000\n"
            "  密码:   Abc-123_x\n"
            "The passwords are shown only this once.\n"));
        QCOMPARE(a.userName, QStringLiteral("13800000000"));
        QCOMPARE(a.password, QStringLiteral("Abc-123_x"));
        QVERIFY(ReadFirstAccount(QStringLiteral("Installation created in /x.\n")).isEmpty());
    }
};

QTEST_MAIN(FirstStartTest)
#include "first_start_test.moc"
