// The login window driven through its real widgets.
#include "app/core/login_logic.h"
#include "app/core/version_check.h"
#include "app/ui/login_frm.h"
#include "app/ui/lit_search_box.h"
#include "app/ui/load_panel.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/patient_bar.h"
#include "app/ui/pr_tab_bar.h"
#include "app/ui/tpanel.h"
#include "data/db/set_ini.h"
#include "tests/app/app_fixture.h"
#include "tests/support/find_part.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

using namespace hs;
using namespace hs::test;

namespace {

const QString kUser = QStringLiteral("13800138000");
const QString kPwd = QStringLiteral("Fuling-2024");

void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
}

QChar maskOf(QLineEdit *e)
{
    return QChar(char16_t(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e)));
}

} // namespace

class LoginTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx;
    int userId = 0;

    SetIni ini() const { return SetIni(fx->env.dbDir()); }

    // A login window shown after its version check has run.
    std::unique_ptr<TLoginFrm> showLogin(TMainWinFrm *mainWin)
    {
        auto login = std::make_unique<TLoginFrm>(fx->env, mainWin);
        login->show();
        // The check has run once its timer is idle; a check that never ends fails the test later.
        (void)QTest::qWaitFor([&login] { return !Part<QTimer>(*login, "tmr1")->isActive(); });
        return login;
    }

private slots:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        QVERIFY2(fx->isValid(), qPrintable(fx->error()));
        userId = fx->addUser(7, QStringLiteral("仁和堂"), kUser, kPwd, QStringLiteral("李医生"));
        QVERIFY(userId > 0);
        fx->sink.clear();
    }

    void cleanup() { fx.reset(); }

    void placeholdersFollowTheClicks()
    {
        TMainWinFrm mainWin(fx->env);
        auto login = showLogin(&mainWin);
        QCOMPARE(Part<QLineEdit>(*login, "edtName")->text(), QStringLiteral("手机号码"));
        QCOMPARE(Part<QLineEdit>(*login, "edtPwd")->echoMode(), QLineEdit::Password);
        QCOMPARE(maskOf(Part<QLineEdit>(*login, "edtPwd")), QLatin1Char('*'));

        click(Part<QLineEdit>(*login, "edtName"));
        QCOMPARE(Part<QLineEdit>(*login, "edtName")->text(), QString());
        QCOMPARE(Part<QLineEdit>(*login, "edtPwd")->text(), QStringLiteral("密码"));
        QCOMPARE(Part<QLineEdit>(*login, "edtPwd")->echoMode(), QLineEdit::Normal);
        QVERIFY(Part<QLabel>(*login, "imgUser2")->isVisibleTo(login.get()));

        click(Part<QLineEdit>(*login, "edtPwd"));
        QCOMPARE(Part<QLineEdit>(*login, "edtPwd")->text(), QString());
        QCOMPARE(Part<QLineEdit>(*login, "edtPwd")->echoMode(), QLineEdit::Password);
        QCOMPARE(maskOf(Part<QLineEdit>(*login, "edtPwd")), QLatin1Char('#'));
        QVERIFY(Part<QLabel>(*login, "imgPwd2")->isVisibleTo(login.get()));
        QVERIFY(!Part<QLabel>(*login, "imgUser2")->isVisibleTo(login.get()));
    }

    void checksInOrder_data()
    {
        QTest::addColumn<QString>("user"); // "-" leaves the box untouched
        QTest::addColumn<QString>("pwd");  // "-" only clicks the user box
        QTest::addColumn<QString>("message");
        QTest::newRow("empty user") << QString() << QStringLiteral("x") << QStringLiteral("用户名没有填写");
        QTest::newRow("placeholder user") << QStringLiteral("-") << kPwd << QStringLiteral("用户名为手机号码");
        QTest::newRow("placeholder password") << kUser << QStringLiteral("-") << QStringLiteral("密码没有填写");
        QTest::newRow("blank password") << kUser << QStringLiteral("  ") << QStringLiteral("密码没有填写");
        QTest::newRow("blank inside user") << QStringLiteral("138 00138000") << kPwd << QStringLiteral("用户名为手机号码");
        // Trimmed for the check, sent as typed: the server knows no such name.
        QTest::newRow("blank around user") << QStringLiteral(" 13800138000") << kPwd << QStringLiteral("用户名或密码错误");
        QTest::newRow("wrong password") << kUser << QStringLiteral("x") << QStringLiteral("用户名或密码错误");
    }

    void checksInOrder()
    {
        QFETCH(QString, user);
        QFETCH(QString, pwd);
        QFETCH(QString, message);
        TMainWinFrm mainWin(fx->env);
        auto login = showLogin(&mainWin);
        if (user != QLatin1String("-")) {
            click(Part<QLineEdit>(*login, "edtName"));
            QTest::keyClicks(Part<QLineEdit>(*login, "edtName"), user);
        }
        if (pwd != QLatin1String("-")) {
            click(Part<QLineEdit>(*login, "edtPwd"));
            QTest::keyClicks(Part<QLineEdit>(*login, "edtPwd"), pwd);
        } else {
            click(Part<QLineEdit>(*login, "edtName"));
        }
        click(Part<TPanel>(*login, "pnlLogin"));
        QCOMPARE(fx->sink.texts(), QStringList{message});
        QVERIFY(login->isVisible());
        QVERIFY(!mainWin.isVisible());
        QVERIFY(!Part<QLabel>(*login, "lblPro")->isVisibleTo(login.get()));
    }

    void successHandsOverToTheMainWindow()
    {
        TMainWinFrm mainWin(fx->env);
        auto login = showLogin(&mainWin);
        click(Part<QLineEdit>(*login, "edtName"));
        QTest::keyClicks(Part<QLineEdit>(*login, "edtName"), kUser);
        click(Part<QLineEdit>(*login, "edtPwd"));
        QTest::keyClicks(Part<QLineEdit>(*login, "edtPwd"), kPwd);
        QTest::keyClick(Part<QLineEdit>(*login, "edtPwd"), Qt::Key_Return);

        QVERIFY(fx->sink.texts().isEmpty());
        QVERIFY(mainWin.isVisible());
        QVERIFY(mainWin.isEnabled());
        QVERIFY(!login->isVisible());
        QCOMPARE(login->result(), int(QDialog::Accepted));
        QCOMPARE(mainWin.session().ShopId(), QStringLiteral("7"));
        QCOMPARE(mainWin.session().ShopName(), QStringLiteral("仁和堂"));
        QCOMPARE(mainWin.session().UserId(), QString::number(userId));
        QCOMPARE(mainWin.session().UserName(), QStringLiteral("李医生"));
        QCOMPARE(Part<QAction>(mainWin, "nUser")->text(), QStringLiteral("仁和堂/李医生"));
        // Not ticked: nothing remembered.
        QCOMPARE(ini().loginPwd(), QString());
    }

    void enterInUserBoxNeedsBothBoxes()
    {
        TMainWinFrm mainWin(fx->env);
        auto login = showLogin(&mainWin);
        click(Part<QLineEdit>(*login, "edtName"));
        QTest::keyClicks(Part<QLineEdit>(*login, "edtName"), kUser);
        Part<QLineEdit>(*login, "edtPwd")->clear();
        QTest::keyClick(Part<QLineEdit>(*login, "edtName"), Qt::Key_Return);
        QVERIFY(fx->sink.texts().isEmpty());
        Part<QLineEdit>(*login, "edtPwd")->setText(kPwd);
        QTest::keyClick(Part<QLineEdit>(*login, "edtName"), Qt::Key_Return);
        QVERIFY(mainWin.isVisible());
    }

    void rememberedPasswordRoundTrip()
    {
        {
            TMainWinFrm mainWin(fx->env);
            auto login = showLogin(&mainWin);
            click(Part<QLineEdit>(*login, "edtName"));
            QTest::keyClicks(Part<QLineEdit>(*login, "edtName"), kUser);
            click(Part<QLineEdit>(*login, "edtPwd"));
            QTest::keyClicks(Part<QLineEdit>(*login, "edtPwd"), kPwd);
            Part<QCheckBox>(*login, "chkMember")->setChecked(true);
            click(Part<TPanel>(*login, "pnlLogin"));
            QVERIFY(mainWin.isVisible());
        }
        const QString stored = ini().loginPwd();
        QCOMPARE(ini().loginUser(), kUser);
        QCOMPARE(RotatePwdForRestore(stored), fx->cipher->EnCrypt(kPwd));
        QVERIFY(stored != fx->cipher->EnCrypt(kPwd));

        TMainWinFrm mainWin(fx->env);
        auto login = showLogin(&mainWin);
        QCOMPARE(Part<QLineEdit>(*login, "edtName")->text(), kUser);
        QCOMPARE(Part<QLineEdit>(*login, "edtPwd")->text(), kPwd);
        QVERIFY(Part<QCheckBox>(*login, "chkMember")->isChecked());

        // Logging in without the tick keeps what was remembered.
        Part<QCheckBox>(*login, "chkMember")->setChecked(false);
        QVERIFY(ini().write(QStringLiteral("LOGIN"), QStringLiteral("USER"), QStringLiteral("139")));
        click(Part<TPanel>(*login, "pnlLogin"));
        QVERIFY(mainWin.isVisible());
        QCOMPARE(ini().loginUser(), QStringLiteral("139"));
        QCOMPARE(ini().loginPwd(), stored);
    }

    void undecipherableStoredPassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("error");
        QTest::newRow("odd length") << QStringLiteral("ABC") << QStringLiteral("Error Length 3: not a Hex String");
        QTest::newRow("not hex") << QStringLiteral("ZZZZ") << QStringLiteral("Error: not a Hex PChar: Z");
        QTest::newRow("not a block") << QStringLiteral("0011") << QStringLiteral("Invalid Buffer Size for Decryption");
    }

    void undecipherableStoredPassword()
    {
        QFETCH(QString, stored);
        QFETCH(QString, error);
        QVERIFY(ini().write(QStringLiteral("LOGIN"), QStringLiteral("USER"), kUser));
        QVERIFY(ini().write(QStringLiteral("LOGIN"), QStringLiteral("PWD"), stored));
        TMainWinFrm mainWin(fx->env);
        auto login = showLogin(&mainWin);
        QCOMPARE(fx->sink.texts(), QStringList{error});
        QCOMPARE(fx->sink.messages.first().kind, MessageSink::Kind::Standard);
        QCOMPARE(Part<QLineEdit>(*login, "edtName")->text(), QStringLiteral("手机号码"));
        QCOMPARE(Part<QLineEdit>(*login, "edtPwd")->text(), QString());
        QVERIFY(!Part<QCheckBox>(*login, "chkMember")->isChecked());
    }

    void versionCheck_data()
    {
        QTest::addColumn<QString>("date");     // Version/date
        QTest::addColumn<QString>("upted");    // Version/upted
        QTest::addColumn<QString>("server");   // version row of the server
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("asked");    // empty: no question
        QTest::addColumn<QString>("versionAfter");
        QTest::addColumn<QString>("uptedAfter");

        QTest::newRow("same day: no query")
            << QStringLiteral("20240305") << QStringLiteral("1") << QStringLiteral("2.0") << true
            << QString() << QStringLiteral("1.0") << QStringLiteral("1");
        QTest::newRow("newer version accepted")
            << QStringLiteral("20240301") << QStringLiteral("1") << QStringLiteral("2.0") << true
            << QStringLiteral("有最新版 v2.0，建议更新") << QStringLiteral("2.0") << QStringLiteral("0");
        QTest::newRow("newer version declined")
            << QStringLiteral("20240301") << QStringLiteral("1") << QStringLiteral("2.0") << false
            << QStringLiteral("有最新版 v2.0，建议更新") << QStringLiteral("1.0") << QStringLiteral("1");
        QTest::newRow("same version")
            << QStringLiteral("20240301") << QStringLiteral("1") << QStringLiteral("1.0") << true
            << QString() << QStringLiteral("1.0") << QStringLiteral("1");
        QTest::newRow("unfinished update accepted")
            << QStringLiteral("20240305") << QStringLiteral("0") << QStringLiteral("1.0") << true
            << QStringLiteral("有新版是否更新") << QStringLiteral("1.0") << QStringLiteral("0");
        QTest::newRow("unfinished update declined")
            << QStringLiteral("20240305") << QStringLiteral("0") << QStringLiteral("1.0") << false
            << QStringLiteral("有新版是否更新") << QStringLiteral("1.0") << QStringLiteral("0");
    }

    void versionCheck()
    {
        QFETCH(QString, date);
        QFETCH(QString, upted);
        QFETCH(QString, server);
        QFETCH(bool, answer);
        QFETCH(QString, asked);
        QFETCH(QString, versionAfter);
        QFETCH(QString, uptedAfter);
        QVERIFY(ini().write(QStringLiteral("Version"), QStringLiteral("date"), date));
        QVERIFY(ini().write(QStringLiteral("Version"), QStringLiteral("upted"), upted));
        QVERIFY(ini().write(QStringLiteral("Version"), QStringLiteral("version"), QStringLiteral("1.0")));
        QVERIFY(fx->db->ExecSql(SqlStatement("UPDATE tcm.version SET version = :v WHERE flag = 2")
                                    .bind(QStringLiteral(":v"), server),
                                true));
        fx->question.answer = answer;

        TMainWinFrm mainWin(fx->env);
        TLoginFrm login(fx->env, &mainWin);
        QSignalSpy ended(&login, &TLoginFrm::endRequested);
        login.show();
        QTRY_VERIFY(!Part<QTimer>(login, "tmr1")->isActive());

        const bool prompted = !asked.isEmpty();
        QCOMPARE(fx->question.asked, prompted ? QStringList{asked} : QStringList{});
        if (prompted)
            QCOMPARE(fx->question.captions.first(), QStringLiteral("版本升级提示"));
        const bool handedOver = prompted && answer;
        QCOMPARE(fx->launcher.programs,
                 handedOver ? QStringList{fx->dir.path() + QStringLiteral("/renova")} : QStringList{});
        QCOMPARE(login.updateAccepted(), handedOver);
        QCOMPARE(ended.count(), handedOver ? 1 : 0);
        QCOMPARE(ini().version(), versionAfter);
        QCOMPARE(ini().upted(), uptedAfter);
        QVERIFY(!Part<TPanel>(login, "pnlChk")->isVisibleTo(&login));
    }

    // An accepted update whose updater cannot be started says so, keeps the
    // program and its login, and leaves the version keys as they were.
    void updaterNotStarted()
    {
        QVERIFY(ini().write(QStringLiteral("Version"), QStringLiteral("date"), QStringLiteral("20240301")));
        QVERIFY(ini().write(QStringLiteral("Version"), QStringLiteral("upted"), QStringLiteral("1")));
        QVERIFY(ini().write(QStringLiteral("Version"), QStringLiteral("version"), QStringLiteral("1.0")));
        QVERIFY(fx->db->ExecSql(SqlStatement("UPDATE tcm.version SET version = :v WHERE flag = 2")
                                    .bind(QStringLiteral(":v"), QStringLiteral("2.0")),
                                true));
        fx->question.answer = true;
        fx->launcher.starts = false;

        TMainWinFrm mainWin(fx->env);
        TLoginFrm login(fx->env, &mainWin);
        QSignalSpy ended(&login, &TLoginFrm::endRequested);
        login.show();
        QTRY_VERIFY(!Part<QTimer>(login, "tmr1")->isActive());

        QCOMPARE(fx->launcher.programs.size(), 1);
        QCOMPARE(fx->sink.texts(), QStringList{UpdaterStartFailedText()});
        QVERIFY(!login.updateAccepted());
        QCOMPARE(ended.count(), 0);
        QVERIFY(login.isVisible());
        QCOMPARE(ini().version(), QStringLiteral("1.0"));
        QCOMPARE(ini().upted(), QStringLiteral("1"));
    }
};

QTEST_MAIN(LoginTest)
#include "login_test.moc"
