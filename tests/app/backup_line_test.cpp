// The program's own daily backup: at the first close of the day it backs up
// before ending (a progress window meanwhile), once per day; the main window's
// top bar shows the progress and warns about a failed or week-old backup.
#include "app/core/auto_backup.h"
#include "app/ui/backup_line.h"
#include "app/ui/main_win_frm.h"
#include "data/backup/backup_state.h"
#include "data/backup/install_backup.h"
#include "tests/app/app_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace hs;
using namespace hs::test;

class BackupLineTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx;

    QString backupDir() const { return defaultBackupDir(fx->dir.path()); }

    static QWidget *progressWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("pnlBackupAtEnd") && w->isVisible())
                return w;
        }
        return nullptr;
    }

private slots:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        QVERIFY2(fx->isValid(), qPrintable(fx->error()));
    }
    void cleanup() { fx.reset(); }

    void firstCloseOfTheDayBacksUpBeforeTheEnd()
    {
        AutoBackup backup(fx->settings, fx->clock);
        QVERIFY(backup.IsDue(AutoBackup::Moment::Close));
        int ended = 0;
        BackUpBeforeEnd(backup, [&] { ++ended; });
        QCOMPARE(ended, 0);
        QVERIFY(progressWindow());
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 30000);
        QTRY_VERIFY(!progressWindow());
        const QList<BackupListEntry> made = listBackups(backupDir());
        QCOMPARE(made.size(), 1);
        QCOMPARE(made.first().made, fx->clock.now());

        // A second close the same day ends at once.
        fx->clock.set(fx->clock.now().addSecs(3600));
        BackUpBeforeEnd(backup, [&] { ++ended; });
        QCOMPARE(ended, 2);
        QVERIFY(!progressWindow());
        QCOMPARE(listBackups(backupDir()).size(), 1);

        // The next day's first close backs up again.
        fx->clock.set(QDateTime(fx->clock.today().addDays(1), QTime(8, 0)));
        QVERIFY(backup.IsDue(AutoBackup::Moment::Close));
        QVERIFY(!backup.IsDue(AutoBackup::Moment::Start)); // not yet a day old at start
    }

    void topBarWarnsOfAFailureAndClearsAfterAGoodBackup()
    {
        QVERIFY(BackupState().recordFailed(
            fx->settings.dbDir(), fx->clock.now().addDays(-1), QStringLiteral("no space left on device")));
        AutoBackup backup(fx->settings, fx->clock);
        TMainWinFrm win(fx->env);
        QLabel *line = AttachBackupLine(win, backup);
        win.show();
        QVERIFY(line->isVisible());
        QVERIFY(line->text().contains(QLatin1String("no space left on device")));
        QVERIFY(line->text().startsWith(QStringLiteral("上次自动备份失败")));

        QSignalSpy finished(&backup, &AutoBackup::finished);
        QVERIFY(backup.Start());
        QCOMPARE(line->text().left(6), QStringLiteral("正在备份数据"));
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().at(0).toBool(), true);
        QTRY_VERIFY(!line->isVisible());

        // A week later without a backup: the warning names the last good one.
        fx->clock.set(fx->clock.now().addDays(8));
        AutoBackup later(fx->settings, fx->clock);
        TMainWinFrm win2(fx->env);
        QLabel *line2 = AttachBackupLine(win2, later);
        win2.show();
        QVERIFY(line2->isVisible());
        QVERIFY(line2->text().startsWith(QStringLiteral("最近一次数据备份已超过一周")));
        QVERIFY(later.IsDue(AutoBackup::Moment::Start));
    }
};

QTEST_MAIN(BackupLineTest)
#include "backup_line_test.moc"
