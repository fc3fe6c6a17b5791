// The updater window driven like a user would, against a loopback server.

#include "data/text/clock.h"
#include "tests/support/recording_sink.h"
#include "tests/updater/http_test_server.h"
#include "tests/updater/update_testkit.h"
#include "updater/dialog_message_sink.h"
#include "updater/form1.h"
#include "updater/update_messages.h"
#include "updater/updater.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace hs {

class RenovaWindowTest : public QObject
{
    Q_OBJECT

private:
    struct Rig
    {
        QTemporaryDir root;
        test::ProgramFolder folder { root.path() };
        test::HttpTestServer server;
        test::RecordingSink sink;
        test::FakeFinder finder;
        test::RecordingLauncher launcher;
        FixedClock clock { QDateTime(QDate(2025, 6, 1), QTime(8, 0)) };
        std::unique_ptr<Updater> updater;
        std::unique_ptr<TForm1> form;

        explicit Rig(int chunk = 0)
        {
            server.listen();
            test::Release release;
            // Incompressible padding, so the bar has something to show.
            QByteArray pad(96 * 1024, '\0');
            for (auto &b : pad)
                b = char(QRandomGenerator::global()->bounded(256));
            release.program += "# " + pad.toHex() + "\n";
            const auto signedRelease = test::signRelease(release.zip(), release.version);
            server.serve(QStringLiteral("/upt/renova.json"), signedRelease.manifest);
            server.serve(QStringLiteral("/upt/renova.json.sig"), signedRelease.signature);
            test::HttpTestServer::Route archive;
            archive.body = signedRelease.zip;
            archive.chunk = chunk > 0 ? int(signedRelease.zip.size() / chunk) + 1 : 0;
            server.route(QStringLiteral("/upt/renova.zip"), archive);
            updater = std::make_unique<Updater>(
                UpdaterConfig { folder.dir, server.base(), test::trustedPublicKey() },
                Updater::Services { sink, finder, launcher, clock });
            form = std::make_unique<TForm1>(*updater);
            form->show();
        }
    };

private slots:
    void opensIdle()
    {
        Rig rig;
        QCOMPARE(rig.form->windowTitle(), QStringLiteral("衡素AI经方系统更新助手"));
        QCOMPARE(rig.form->size(), QSize(484, 231));
        QCOMPARE(
            rig.form->lbl1->text(), QStringLiteral("升级过程中不能关闭更新助手(可能出现卡顿状态)"));
        QCOMPARE(rig.form->btn1->text(), QStringLiteral("获取新版本"));
        QCOMPARE(rig.form->btnUpt->text(), QStringLiteral("更新"));
        QVERIFY(rig.form->btn1->isEnabled());
        QVERIFY(rig.form->btnUpt->isHidden());
        QVERIFY(!rig.form->tmr1->isActive());
        QCOMPARE(rig.form->tmr1->interval(), 100);
    }

    void messageBoxButtonIsChinese()
    {
        Rig rig;
        DialogMessageSink messages;
        messages.setWindow(rig.form.get());
        QStringList buttons;
        QString title;
        QTimer::singleShot(0, rig.form.get(), [&] {
            QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            title = box->windowTitle();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            QAbstractButton *ok = box->buttons().value(0);
            QVERIFY(ok);
            // A click where the button is, as a mouse would.
            const QPoint at = ok->mapTo(box, ok->rect().center());
            QWidget *under = box->childAt(at);
            QCOMPARE(under, static_cast<QWidget *>(ok));
            QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(box, at));
        });
        messages.showMessage(renova::updateDone(), MessageSink::Kind::Standard);
        QCOMPARE(title, QStringLiteral("衡素AI经方系统更新助手"));
        QCOMPARE(buttons, QStringList { QStringLiteral("确定") });
    }

    void helpPrintsUsageAndOpensNoWindow()
    {
        QProcess renova;
        renova.start(QStringLiteral(HS_RENOVA_PROGRAM), { QStringLiteral("--help") });
        QVERIFY(renova.waitForFinished(10000));
        QCOMPARE(renova.exitStatus(), QProcess::NormalExit);
        QCOMPARE(renova.exitCode(), 0);
        QVERIFY(renova.readAllStandardOutput().startsWith("usage: renova"));
    }

    void downloadMovesTheBarThenInstalls()
    {
        Rig rig(20);
        bool shot = false;
        QObject::connect(
            rig.updater.get(), &Updater::transferProgress, rig.form.get(), [&](qint64) {
                const QProgressBar *pb = rig.form->pb;
                if (shot || pb->value() * 10 < pb->maximum() * 4)
                    return;
                shot = true;
                QDir().mkpath(QStringLiteral(HS_SCREENS_DIR));
                QVERIFY(
                    rig.form->grab().save(QStringLiteral(HS_SCREENS_DIR "/renova-download.png")));
            });
        bool installed = false;
        QObject::connect(rig.updater.get(), &Updater::installEnded, rig.form.get(),
            [&](bool ok) { installed = ok; });

        QTest::mouseClick(rig.form->btn1, Qt::LeftButton);
        QVERIFY(!rig.form->btn1->isEnabled()); // one download at a time
        QTRY_VERIFY_WITH_TIMEOUT(installed, 20000);

        QVERIFY(shot);
        QCOMPARE(rig.form->pb->value(), rig.form->pb->maximum());
        QCOMPARE(rig.sink.texts(), QStringList { renova::updateDone() });
        QCOMPARE(rig.launcher.starts.size(), 1);
        QCOMPARE(rig.folder.run(), QStringLiteral("new"));
        QVERIFY(rig.form->btn1->isEnabled());
    }

    void mainProgramRunningFetchesNothing()
    {
        Rig rig;
        rig.finder.running = true;
        QTest::mouseClick(rig.form->btn1, Qt::LeftButton);
        QCOMPARE(rig.sink.texts(), QStringList { renova::closeMainProgram() });
        QVERIFY(rig.form->btn1->isEnabled());
        QTest::qWait(200);
        QVERIFY(rig.server.requests().isEmpty());
    }

    void updateRetriesAfterTheMainProgramEnds()
    {
        Rig rig;
        // The main program is started again between download and install.
        QObject::connect(rig.updater.get(), &Updater::transferFinished, rig.form.get(),
            [&] { rig.finder.running = true; });
        QTest::mouseClick(rig.form->btn1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.form->btnUpt->isHidden(), 20000);
        QCOMPARE(rig.sink.texts(), QStringList { renova::closeMainProgram() });
        QCOMPARE(rig.folder.run(), QStringLiteral("old"));

        rig.finder.running = false;
        QTest::mouseClick(rig.form->btnUpt, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.launcher.starts.size(), 1, 20000);
        QCOMPARE(rig.sink.texts().last(), renova::updateDone());
        QCOMPARE(rig.folder.run(), QStringLiteral("new"));
        QVERIFY(rig.form->btnUpt->isHidden());
    }
};

} // namespace hs

QTEST_MAIN(hs::RenovaWindowTest)
#include "test_renova_window.moc"
