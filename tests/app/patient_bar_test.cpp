// The patient bar and its tiles driven through the real widgets, on both
// backends.
#include "app/ui/lit_search_box.h"
#include "app/ui/load_panel.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/patient_bar.h"
#include "app/ui/pr_tab_bar.h"
#include "app/ui/pat_info_mod_fra.h"
#include "app/ui/tpanel.h"
#include "tests/app/app_fixture.h"
#include "tests/support/pointer_click.h"
#include "tests/support/find_part.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace hs;
using namespace hs::test;

Q_DECLARE_METATYPE(hs::InstallSettings::Backend)

// Skips only where the PostgreSQL server is not configured; any other failure
// to open the window fails the test.
#define OPEN_OR_SKIP()                                                                      \
    do {                                                                                     \
        const Opened opened = open();                                                        \
        if (opened == Opened::NotConfigured)                                                 \
            QSKIP(qPrintable(fx->skipReason()));                                             \
        QVERIFY2(opened == Opened::Yes, qPrintable(openError));                              \
    } while (false)

class PatientBarTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<TMainWinFrm> win;
    int userId = 0;

    void addBackends()
    {
        QTest::addColumn<InstallSettings::Backend>("backend");
        QTest::newRow("sqlite") << InstallSettings::Backend::Sqlite;
        QTest::newRow("postgres") << InstallSettings::Backend::Postgres;
    }

    enum class Opened { Yes, NotConfigured, Failed };

    // A signed-in main window of clinic 7 on the backend of the data row.
    Opened open()
    {
        QFETCH(InstallSettings::Backend, backend);
        fx = std::make_unique<AppFixture>(backend);
        if (!fx->skipReason().isEmpty())
            return Opened::NotConfigured;
        if (!fx->isValid()) {
            openError = QStringLiteral("installation: ") + fx->error();
            return Opened::Failed;
        }
        userId = fx->addUser(7, QStringLiteral("仁和堂"), QStringLiteral("13800138000"),
                             QStringLiteral("pw"), QStringLiteral("李医生"));
        win = std::make_unique<TMainWinFrm>(fx->env);
        win->SetSignIn({QStringLiteral("7"), QStringLiteral("仁和堂"), QString::number(userId),
                        QStringLiteral("李医生")});
        win->show();
        win->setEnabled(true);
        const bool loaded = QTest::qWaitFor([&] { return fx->loads.calls[2] > 0; });
        fx->sink.clear();
        if (!loaded) {
            openError = QStringLiteral("the knowledge loads did not run in time");
            return Opened::Failed;
        }
        return Opened::Yes;
    }
    QString openError;

    int addPat(int shopId, const QString &name, const QString &gender, int age, const QString &tel,
               const QString &address, const QString &wrDate = QStringLiteral("2020-06-01 00:00:00"))
    {
        SqlStatement st(QStringLiteral(
            "INSERT INTO tcm.pat (shopId, name, gender, age, tel, tel1, address, wrDate) "
            "VALUES (:shopId, :name, :gender, :age, :tel, :tel1, :address, :wrDate)"));
        st.bind(QStringLiteral(":shopId"), shopId)
            .bind(QStringLiteral(":name"), name)
            .bind(QStringLiteral(":gender"), gender)
            .bind(QStringLiteral(":age"), age)
            .bind(QStringLiteral(":tel"), fx->cipher->EnCrypt(tel))
            .bind(QStringLiteral(":tel1"), tel.right(4).toInt())
            .bind(QStringLiteral(":address"), fx->cipher->EnCrypt(address))
            .bind(QStringLiteral(":wrDate"), wrDate);
        if (!fx->db->ExecSql(st, true))
            return 0;
        const QStringList ids = fx->rows(QStringLiteral("SELECT MAX(PatId) FROM tcm.pat"));
        return ids.isEmpty() ? 0 : ids.first().toInt();
    }

    QList<TPatInfoModFra *> shownTiles() const
    {
        QList<TPatInfoModFra *> tiles;
        for (TPatInfoModFra *t : Part<TPatientBar>(*win, "pnlPatInfo")->ArrPatInfo) {
            if (t->isVisibleTo(Part<TPatientBar>(*win, "pnlPatInfo")->pnlLst))
                tiles.append(t);
        }
        return tiles;
    }

    void type(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        QTest::keyClicks(box, text);
    }

    // Unicode text goes in as the user would paste it: one edit.
    void paste(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        box->insert(text);
    }

    int count(const QString &table)
    {
        return fx->rows(QStringLiteral("SELECT COUNT(*) FROM tcm.") + table).value(0).toInt();
    }

private slots:
    void cleanup()
    {
        win.reset();
        fx.reset();
    }

    void searchByName_data() { addBackends(); }
    void searchByName()
    {
        OPEN_OR_SKIP();
        for (int i = 0; i < 12; ++i)
            QVERIFY(addPat(7, QStringLiteral("张%1").arg(i), QStringLiteral("男"), 30,
                           QStringLiteral("1381234%1").arg(1000 + i), QStringLiteral("城南路%1号").arg(i)));
        QVERIFY(addPat(8, QStringLiteral("张其他诊所"), QStringLiteral("男"), 30,
                       QStringLiteral("13812340000"), QString()));
        QVERIFY(addPat(7, QStringLiteral("李四"), QStringLiteral("女"), 30,
                       QStringLiteral("13812349999"), QString()));

        paste(Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName, QStringLiteral("张"));
        const QList<TPatInfoModFra *> tiles = shownTiles();
        QCOMPARE(tiles.size(), 10);
        QVERIFY(Part<TPatientBar>(*win, "pnlPatInfo")->pnlLst->isVisibleTo(win.get()));
        QCOMPARE(tiles.first(), Part<TPatientBar>(*win, "pnlPatInfo")->ArrPatInfo[0]);
        QCOMPARE(tiles.first()->objectName(), QStringLiteral("PatInfoModFra10"));
        QCOMPARE(tiles.first()->lblName->text(), QStringLiteral("张0"));
        // Registered in 2020 at 30: 34 in 2024.
        QCOMPARE(tiles.first()->lblAge->text(), QStringLiteral("34"));
        QCOMPARE(tiles.first()->lblTel->text(), QStringLiteral("13812341000"));
        QCOMPARE(tiles.first()->Address, QStringLiteral("城南路0号"));
        for (TPatInfoModFra *t : tiles)
            QVERIFY(t->lblName->text().startsWith(QStringLiteral("张")));
        QVERIFY(!Part<TPatientBar>(*win, "pnlPatInfo")->pnlBtnSave->isVisibleTo(win.get()));

        // Wildcards are typed text, not patterns.
        Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName->clear();
        paste(Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName, QStringLiteral("%"));
        QCOMPARE(shownTiles().size(), 0);
        QVERIFY(!Part<TPatientBar>(*win, "pnlPatInfo")->pnlLst->isVisibleTo(win.get()));

        // Emptying the name box clears the bar.
        Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName->selectAll();
        QTest::keyClick(Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName, Qt::Key_Delete);
        QCOMPARE(win->session().PatId(), 0);
    }

    void searchByLastFourDigits_data() { addBackends(); }
    void searchByLastFourDigits()
    {
        OPEN_OR_SKIP();
        QVERIFY(addPat(7, QStringLiteral("王五"), QStringLiteral("男"), 40, QStringLiteral("13912345678"), {}));
        QVERIFY(addPat(7, QStringLiteral("赵六"), QStringLiteral("女"), 40, QStringLiteral("13712345678"), {}));
        QVERIFY(addPat(7, QStringLiteral("钱七"), QStringLiteral("女"), 40, QStringLiteral("13712340000"), {}));

        type(Part<TPatientBar>(*win, "pnlPatInfo")->edtTel, QStringLiteral("567"));
        QCOMPARE(shownTiles().size(), 0);
        type(Part<TPatientBar>(*win, "pnlPatInfo")->edtTel, QStringLiteral("8"));
        QCOMPARE(shownTiles().size(), 2);
        // The list stands under the phone box.
        QCOMPARE(Part<TPatientBar>(*win, "pnlPatInfo")->pnlLst->x(), Part<TPatientBar>(*win, "pnlPatInfo")->pnlTel->mapTo(win.get(), QPoint(0, 0)).x());
        Part<TPatientBar>(*win, "pnlPatInfo")->ClearPatList();
        Part<TPatientBar>(*win, "pnlPatInfo")->edtTel->clear();
        paste(Part<TPatientBar>(*win, "pnlPatInfo")->edtTel, QStringLiteral("45678"));
        QCOMPARE(shownTiles().size(), 0);

        // With a name typed, the phone box does not search.
        Part<TPatientBar>(*win, "pnlPatInfo")->edtTel->clear();
        Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName->setText(QStringLiteral("王"));
        type(Part<TPatientBar>(*win, "pnlPatInfo")->edtTel, QStringLiteral("5678"));
        QCOMPARE(shownTiles().size(), 0);
    }

    void newNameOffersTheSave_data() { addBackends(); }
    void newNameOffersTheSave()
    {
        OPEN_OR_SKIP();
        paste(Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName, QStringLiteral("王阿姨"));
        QCOMPARE(shownTiles().size(), 0);
        QCOMPARE(Part<TPatientBar>(*win, "pnlPatInfo")->edtGender->text(), QStringLiteral("女"));
        QVERIFY(Part<TPatientBar>(*win, "pnlPatInfo")->pnlBtnSave->isVisibleTo(win.get()));
    }

    void saveChecksWriteNothing_data()
    {
        QTest::addColumn<InstallSettings::Backend>("backend");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("message");
        const auto sqlite = InstallSettings::Backend::Sqlite;
        QTest::newRow("17 characters") << sqlite << QStringLiteral("一二三四五六七八九十一二三四五六七")
                                       << QStringLiteral("30") << QStringLiteral("13812345678")
                                       << QStringLiteral("姓名不正确");
        QTest::newRow("age 121") << sqlite << QStringLiteral("王五") << QStringLiteral("121")
                                 << QStringLiteral("13812345678") << QStringLiteral("年龄不能大于120岁");
        QTest::newRow("short phone") << sqlite << QStringLiteral("王五") << QStringLiteral("30")
                                     << QStringLiteral("123456") << QStringLiteral("电话号码为7位、8位或11位");
    }

    void saveChecksWriteNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, age);
        QFETCH(QString, tel);
        QFETCH(QString, message);
        QVERIFY2(open() == Opened::Yes, qPrintable(openError));
        paste(Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName, name);
        Part<TPatientBar>(*win, "pnlPatInfo")->edtGender->setText(QStringLiteral("男"));
        Part<TPatientBar>(*win, "pnlPatInfo")->edtAge->setText(age);
        Part<TPatientBar>(*win, "pnlPatInfo")->edtTel->setText(tel);
        QTest::mouseClick(Part<TPatientBar>(*win, "pnlPatInfo")->pnlBtnSave, Qt::LeftButton);
        QCOMPARE(fx->sink.texts(), QStringList{message});
        QCOMPARE(count(QStringLiteral("pat")), 0);
        QCOMPARE(count(QStringLiteral("his_reg_a")), 0);
        QCOMPARE(Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName->text(), name);
        QCOMPARE(win->session().PatId(), 0);
    }

    void newPatientAndVisit_data() { addBackends(); }
    void newPatientAndVisit()
    {
        OPEN_OR_SKIP();
        paste(Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName, QStringLiteral(" 王阿姨 "));
        QCOMPARE(Part<TPatientBar>(*win, "pnlPatInfo")->edtGender->text(), QStringLiteral("女"));
        type(Part<TPatientBar>(*win, "pnlPatInfo")->edtTel, QStringLiteral("13812344567"));
        paste(Part<TPatientBar>(*win, "pnlPatInfo")->edtAddress, QStringLiteral("城南路18号"));
        QTest::keyClick(Part<TPatientBar>(*win, "pnlPatInfo")->edtAddress, Qt::Key_Return);

        QCOMPARE(fx->sink.texts(), QStringList{QStringLiteral("个人资料保存成功")});
        QVERIFY(win->session().PatId() > 0);
        QCOMPARE(Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName->property("tag").toInt(), win->session().PatId());
        QCOMPARE(Part<TPatientBar>(*win, "pnlPatInfo")->edtAge->text(), QStringLiteral("0"));
        QCOMPARE(TPatientBar::SavedValue(Part<TPatientBar>(*win, "pnlPatInfo")->edtTel), QStringLiteral("13812344567"));
        QVERIFY(!Part<TPatientBar>(*win, "pnlPatInfo")->pnlBtnSave->isVisibleTo(win.get()));

        const QStringList pats = fx->rows(QStringLiteral(
            "SELECT shopId, name, gender, age, tel, tel1, address, wrDate FROM tcm.pat"));
        QCOMPARE(pats.size(), 1);
        const QStringList p = pats.first().split(QLatin1Char('|'));
        QCOMPARE(p.mid(0, 4), (QStringList{"7", "王阿姨", "女", "0"}));
        QCOMPARE(fx->cipher->DeCrypt(p[4]), QStringLiteral("13812344567"));
        QCOMPARE(p[5], QStringLiteral("4567"));
        QCOMPARE(fx->cipher->DeCrypt(p[6]), QStringLiteral("城南路18号"));
        QVERIFY(p[7].startsWith(QStringLiteral("2024-03-05")));

        const QStringList visits = fx->rows(QStringLiteral(
            "SELECT outpatNum, shopId, patId, drId, clinicTimes FROM tcm.his_reg_a"));
        QCOMPARE(visits, QStringList{QStringLiteral("%1|7|%2|%3|1")
                                         .arg(win->session().outpatNum()).arg(win->session().PatId()).arg(userId)});
        QCOMPARE(win->session().outpatNum(), QStringLiteral("240305_00007140709"));
    }

    void aVisitNotWrittenKeepsTheNewPatientForTheNextSave_data() { addBackends(); }
    void aVisitNotWrittenKeepsTheNewPatientForTheNextSave()
    {
        OPEN_OR_SKIP();
        // Another desk holds every visit number this minute could give.
        const QDateTime now = fx->clock.now();
        for (int s = 0; s <= 60; ++s) {
            QVERIFY(fx->db->ExecSql(
                SqlStatement("INSERT INTO tcm.his_reg_a (outpatNum, shopId) VALUES (:n, 7)")
                    .bind(QStringLiteral(":n"),
                          now.addSecs(s).toString(QStringLiteral("yyMMdd_00007hhmmss"))),
                true));
        }
        paste(Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName, QStringLiteral("王阿姨"));
        type(Part<TPatientBar>(*win, "pnlPatInfo")->edtTel, QStringLiteral("13812344567"));
        Part<TPatientBar>(*win, "pnlPatInfo")->SavePatInfo();
        QCOMPARE(fx->sink.texts(), QStringList{QStringLiteral("个人资料保存失败")});
        QCOMPARE(count(QStringLiteral("pat")), 1);
        QVERIFY(win->session().PatId() > 0);

        // Once a number is free again, saving adds the visit, not a second patient.
        QVERIFY(fx->db->ExecSql(SqlStatement("DELETE FROM tcm.his_reg_a WHERE patId IS NULL"), true));
        fx->sink.clear();
        Part<TPatientBar>(*win, "pnlPatInfo")->SavePatInfo();
        QCOMPARE(fx->sink.texts(), QStringList{QStringLiteral("个人资料保存成功")});
        QCOMPARE(count(QStringLiteral("pat")), 1);
        QCOMPARE(fx->rows(QStringLiteral("SELECT patId FROM tcm.his_reg_a")),
                 QStringList{QString::number(win->session().PatId())});
        QVERIFY(!win->session().outpatNum().isEmpty());
    }

    void receivingTwiceMakesTwoVisits_data() { addBackends(); }
    void receivingTwiceMakesTwoVisits()
    {
        OPEN_OR_SKIP();
        const int id = addPat(7, QStringLiteral("王五"), QStringLiteral("男"), 30,
                              QStringLiteral("13912345678"), QStringLiteral("城北路1号"));
        QVERIFY(id);
        QStringList numbers;
        for (int i = 0; i < 2; ++i) {
            paste(Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName, QStringLiteral("王"));
            QCOMPARE(shownTiles().size(), 1);
            QTest::mouseClick(Part<TPatientBar>(*win, "pnlPatInfo")->ArrPatInfo[0]->pnlBtnJZ, Qt::LeftButton);
            numbers.append(win->session().outpatNum());
            QVERIFY(!Part<TPatientBar>(*win, "pnlPatInfo")->pnlLst->isVisibleTo(win.get()));
            Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName->clear();
        }
        QVERIFY(fx->sink.texts().isEmpty());
        QCOMPARE(win->session().PatId(), id);
        QVERIFY(numbers[0] != numbers[1]);
        // Each visit counts on from the one before, as the registration counts.
        QCOMPARE(fx->rows(QStringLiteral("SELECT outpatNum, patId, clinicTimes, drId FROM tcm.his_reg_a "
                                         "ORDER BY outpatNum")),
                 (QStringList{QStringLiteral("%1|%2|1|%3").arg(numbers[0]).arg(id).arg(userId),
                              QStringLiteral("%1|%2|2|%3").arg(numbers[1]).arg(id).arg(userId)}));
    }

    // A returning patient received from a tile is not a first visit: the
    // fifth visit of a patient with four is recorded as the fifth.
    void returningPatientCountsOn_data() { addBackends(); }
    void returningPatientCountsOn()
    {
        OPEN_OR_SKIP();
        const int id = addPat(7, QStringLiteral("王秀英"), QStringLiteral("女"), 56,
                              QStringLiteral("13812345678"), QStringLiteral("城南路18号"));
        SqlStatement old(QStringLiteral(
            "INSERT INTO tcm.his_reg_a (outpatNum, shopId, patId, drId, clinicTimes, wrDate) "
            "VALUES ('old-4', 7, :patId, 1, 4, :wrDate)"));
        old.bind(QStringLiteral(":patId"), id)
            .bind(QStringLiteral(":wrDate"), QStringLiteral("2023-11-02 10:00:00"));
        QVERIFY(fx->db->ExecSql(old, true));
        paste(Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName, QStringLiteral("王"));
        QCOMPARE(shownTiles().size(), 1);
        PointerClick(Part<TPatientBar>(*win, "pnlPatInfo")->ArrPatInfo[0]->pnlBtnJZ);
        QCOMPARE(win->session().PatId(), id);
        QCOMPARE(fx->rows(QStringLiteral("SELECT clinicTimes FROM tcm.his_reg_a WHERE outpatNum = '%1'")
                              .arg(win->session().outpatNum())),
                 QStringList{"5"});
    }

    // The name box takes pinyin initials as every other search does.
    void nameBoxTakesPinyinInitials_data() { addBackends(); }
    void nameBoxTakesPinyinInitials()
    {
        OPEN_OR_SKIP();
        addPat(7, QStringLiteral("李建国"), QStringLiteral("男"), 63, QStringLiteral("13900001234"), {});
        const int id = addPat(7, QStringLiteral("王秀英"), QStringLiteral("女"), 56,
                              QStringLiteral("13812345678"), {});
        addPat(8, QStringLiteral("王小燕"), QStringLiteral("女"), 30, QStringLiteral("13811112222"), {});
        type(Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName, QStringLiteral("wxy"));
        QList<TPatInfoModFra *> tiles = shownTiles();
        QCOMPARE(tiles.size(), 1); // not the other clinic's 王小燕
        QCOMPARE(tiles[0]->lblName->text(), QStringLiteral("王秀英"));
        QCOMPARE(tiles[0]->PatId, QString::number(id));
        QVERIFY(!Part<TPatientBar>(*win, "pnlPatInfo")->pnlBtnSave->isVisibleTo(win.get()));
        Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName->clear();
        type(Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName, QStringLiteral("L"));
        tiles = shownTiles();
        QCOMPARE(tiles.size(), 1);
        QCOMPARE(tiles[0]->lblName->text(), QStringLiteral("李建国"));
    }

    // Letters in a phone number of the right length are named as letters.
    void lettersInThePhoneSaySo_data() { addBackends(); }
    void lettersInThePhoneSaySo()
    {
        OPEN_OR_SKIP();
        win->resize(1600, 900); // the whole bar on the small offscreen screen
        TPatientBar &bar = *Part<TPatientBar>(*win, "pnlPatInfo");
        paste(bar.edtPatName, QStringLiteral("赵六"));
        QTRY_VERIFY(bar.pnlBtnSave->isVisibleTo(win.get()));
        paste(bar.edtGender, QStringLiteral("男"));
        paste(bar.edtAge, QStringLiteral("40"));
        type(bar.edtTel, QStringLiteral("1391234567a"));
        fx->sink.clear();
        QCOMPARE(PointerTarget(bar.pnlBtnSave), static_cast<QWidget *>(bar.pnlBtnSave));
        PointerClick(bar.pnlBtnSave);
        QCOMPARE(fx->sink.texts(), QStringList{QStringLiteral("电话只能填写数字")});
        QCOMPARE(count(QStringLiteral("pat")), 0);
    }

    void receivedPatientFillsTheBar_data() { addBackends(); }
    void receivedPatientFillsTheBar()
    {
        OPEN_OR_SKIP();
        const int id = addPat(7, QStringLiteral("王五"), QStringLiteral("男"), 30,
                              QStringLiteral("13912345678"), QStringLiteral("城北路1号"));
        paste(Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName, QStringLiteral("王"));
        QTest::mouseClick(Part<TPatientBar>(*win, "pnlPatInfo")->ArrPatInfo[0]->pnlBtnJZ, Qt::LeftButton);
        const QStringList expected = {"王五", "男", "34", "13912345678", "城北路1号"};
        const QLineEdit *boxes[] = {Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName, Part<TPatientBar>(*win, "pnlPatInfo")->edtGender, Part<TPatientBar>(*win, "pnlPatInfo")->edtAge, Part<TPatientBar>(*win, "pnlPatInfo")->edtTel,
                                    Part<TPatientBar>(*win, "pnlPatInfo")->edtAddress};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(boxes[i]->text(), expected[i]);
            QCOMPARE(TPatientBar::SavedValue(boxes[i]), expected[i]);
        }

        // Editing shows the save button; saving writes the details (branch B).
        Part<TPatientBar>(*win, "pnlPatInfo")->edtAge->selectAll();
        type(Part<TPatientBar>(*win, "pnlPatInfo")->edtAge, QStringLiteral("35"));
        QVERIFY(Part<TPatientBar>(*win, "pnlPatInfo")->pnlBtnSave->isVisibleTo(win.get()));
        paste(Part<TPatientBar>(*win, "pnlPatInfo")->edtAddress, QStringLiteral("2栋"));
        QTest::mouseClick(Part<TPatientBar>(*win, "pnlPatInfo")->pnlBtnSave, Qt::LeftButton);
        QCOMPARE(fx->sink.texts(), QStringList{QStringLiteral("个人资料保存成功")});
        QVERIFY(!Part<TPatientBar>(*win, "pnlPatInfo")->pnlBtnSave->isVisibleTo(win.get()));
        const QStringList row = fx->rows(QStringLiteral(
            "SELECT age, address, wrDate FROM tcm.pat WHERE PatId = %1").arg(id)).first().split(u'|');
        // Stored as the age on the registration day, so the next reading is 35 again.
        QCOMPARE(row[0], QStringLiteral("31"));
        QCOMPARE(fx->cipher->DeCrypt(row[1]), QStringLiteral("城北路1号2栋"));
        QVERIFY(row[2].startsWith(QStringLiteral("2020-06-01")));
        QCOMPARE(count(QStringLiteral("his_reg_a")), 1);
    }

    // Enter moves on from a box only when the save check of that box passes:
    // the bar and the save share one rule.
    void enterKeyFollowsTheSaveChecks()
    {
        fx = std::make_unique<AppFixture>();
        QVERIFY2(fx->isValid(), qPrintable(fx->error()));
        win = std::make_unique<TMainWinFrm>(fx->env);
        win->setEnabled(true);
        win->show();
        QApplication::setActiveWindow(win.get());
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        TPatientBar &bar = *Part<TPatientBar>(*win, "pnlPatInfo");
        const struct { QLineEdit *box; const char *text; QLineEdit *next; bool moves; } cases[] = {
            {bar.edtAge, "-5", bar.edtTel, false},
            {bar.edtAge, "abc", bar.edtTel, false},
            {bar.edtAge, "35", bar.edtTel, true},
            {bar.edtGender, "男", bar.edtAge, true},
            {bar.edtGender, "M", bar.edtAge, false},
            {bar.edtTel, "123456", bar.edtAddress, false},
            {bar.edtTel, "13912345678", bar.edtAddress, true},
        };
        for (const auto &c : cases) {
            c.box->setText(QString::fromUtf8(c.text));
            c.box->setFocus();
            QTRY_VERIFY(c.box->hasFocus());
            bar.PatBoxReturn(c.box);
            QApplication::processEvents();
            QVERIFY2(c.next->hasFocus() == c.moves, c.text);
        }
    }

    void selectedPatientWithoutVisit_data() { addBackends(); }
    void selectedPatientWithoutVisit()
    {
        OPEN_OR_SKIP();
        fx->clock.set(QDateTime::currentDateTime());
        const int id = addPat(7, QStringLiteral("王五"), QStringLiteral("男"), 30,
                              QStringLiteral("13912345678"), {});
        SqlStatement old(QStringLiteral(
            "INSERT INTO tcm.his_reg_a (outpatNum, shopId, patId, drId, clinicTimes, wrDate) "
            "VALUES ('old-1', 7, :patId, 1, 4, :wrDate)"));
        old.bind(QStringLiteral(":patId"), id)
            .bind(QStringLiteral(":wrDate"), QStringLiteral("2020-06-02 10:00:00"));
        QVERIFY(fx->db->ExecSql(old, true));

        paste(Part<TPatientBar>(*win, "pnlPatInfo")->edtPatName, QStringLiteral("王"));
        QTest::mouseClick(Part<TPatientBar>(*win, "pnlPatInfo")->ArrPatInfo[0]->pnlBtnJZ, Qt::LeftButton);
        QCOMPARE(count(QStringLiteral("his_reg_a")), 2);
        // Opened elsewhere without a visit number, with today's visit in place.
        win->session().SetOutpatNum(QString());
        Part<TPatientBar>(*win, "pnlPatInfo")->edtGender->setText(QStringLiteral("女"));
        Part<TPatientBar>(*win, "pnlPatInfo")->SavePatInfo();
        QCOMPARE(fx->sink.texts(), QStringList{QStringLiteral("个人资料保存成功")});
        QCOMPARE(count(QStringLiteral("his_reg_a")), 2);
        QCOMPARE(fx->rows(QStringLiteral("SELECT gender FROM tcm.pat")), QStringList{"女"});

        // Without a visit today the save registers one with the next number.
        QVERIFY(fx->db->ExecSql(SqlStatement("DELETE FROM tcm.his_reg_a WHERE outpatNum <> 'old-1'"), true));
        fx->sink.clear();
        Part<TPatientBar>(*win, "pnlPatInfo")->SavePatInfo();
        QCOMPARE(fx->sink.texts(), QStringList{QStringLiteral("个人资料保存成功")});
        QVERIFY(!win->session().outpatNum().isEmpty());
        QCOMPARE(fx->rows(QStringLiteral("SELECT clinicTimes FROM tcm.his_reg_a WHERE outpatNum = '%1'")
                              .arg(win->session().outpatNum())),
                 QStringList{"5"});
    }
};

QTEST_MAIN(PatientBarTest)
#include "patient_bar_test.moc"
