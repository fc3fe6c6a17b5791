// The registration window, the visit list and the record history driven
// through their widgets on a signed-in main window, on both backends.
#include "app/ui/main_win_frm.h"
#include "app/ui/patient_bar.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"
#include "data/db/visit_archives.h"
#include "records/ui/med_mod_fra.h"
#include "records/ui/pat_med_frm.h"
#include "records/ui/pat_mod_fra.h"
#include "records/ui/records_attach.h"
#include "records/ui/reg_add_frm.h"
#include "records/ui/reg_list_frm.h"
#include "tests/app/app_fixture.h"
#include "tests/support/pointer_click.h"
#include "tests/support/find_part.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTextEdit>

using namespace hs;
using namespace hs::test;

Q_DECLARE_METATYPE(hs::InstallSettings::Backend)

class RecordsWindowsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<TMainWinFrm> win;
    RecordsAttachment *records = nullptr;
    int userId = 0;
    int otherUser = 0;

    void addBackends()
    {
        QTest::addColumn<InstallSettings::Backend>("backend");
        QTest::newRow("sqlite") << InstallSettings::Backend::Sqlite;
        QTest::newRow("postgres") << InstallSettings::Backend::Postgres;
    }

    bool open()
    {
        QFETCH(InstallSettings::Backend, backend);
        fx = std::make_unique<AppFixture>(backend);
        if (!fx->skipReason().isEmpty())
            return false;
        userId = fx->addUser(7, QStringLiteral("仁和堂"), QStringLiteral("13800138000"),
            QStringLiteral("pw"), QStringLiteral("李医生"));
        otherUser = fx->addUser(7, QStringLiteral("仁和堂"), QStringLiteral("13800138001"),
            QStringLiteral("pw"), QStringLiteral("王医生"));
        win = std::make_unique<TMainWinFrm>(fx->env);
        records = AttachRecords(*win);
        win->SetSignIn({ QStringLiteral("7"), QStringLiteral("仁和堂"), QString::number(userId),
            QStringLiteral("李医生") });
        win->show();
        win->setEnabled(true);
        const bool loaded = QTest::qWaitFor([&] { return fx->loads.calls[2] > 0; });
        fx->sink.clear();
        return loaded;
    }

    int addPat(int shopId, const QString &name, const QString &tel)
    {
        SqlStatement st("INSERT INTO tcm.pat (shopId, name, gender, age, tel, tel1, address, "
                        "wrDate) VALUES (:s, :n, '男', 40, :t, :t1, :a, '2022-06-01 00:00:00')");
        st.bind(QStringLiteral(":s"), shopId)
            .bind(QStringLiteral(":n"), name)
            .bind(QStringLiteral(":t"), fx->cipher->EnCrypt(tel))
            .bind(QStringLiteral(":t1"), tel.right(4).toInt())
            .bind(QStringLiteral(":a"), fx->cipher->EnCrypt(QStringLiteral("城南路1号")));
        if (!fx->db->ExecSql(st, true))
            return 0;
        return fx->rows(QStringLiteral("SELECT MAX(PatId) FROM tcm.pat")).value(0).toInt();
    }

    void addVisit(int year, int shopId, int patId, const QString &num, const QDateTime &at,
        int drId, int times = 1)
    {
        SqlStatement st(QStringLiteral("INSERT INTO %1 (outpatNum, shopId, patId, drId, "
                                       "clinicTimes, tcmDisease, symIds, prContent, fee, wrDate) "
                                       "VALUES (:n, :s, :p, :d, :c, '感冒', '1,36,0', '', 50, :w)")
                            .arg(VisitTableOf(year)));
        st.bind(QStringLiteral(":n"), num)
            .bind(QStringLiteral(":s"), shopId)
            .bind(QStringLiteral(":p"), patId)
            .bind(QStringLiteral(":d"), drId)
            .bind(QStringLiteral(":c"), times)
            .bind(QStringLiteral(":w"), at);
        QVERIFY(fx->db->ExecSql(st, true));
    }

    TPatModFra *listedRow(TRegListFrm *list, const QString &num)
    {
        for (TPatModFra *f : list->ArrTPatMod) {
            if (!f->isHidden() && f->row().OutpatNum == num)
                return f;
        }
        return nullptr;
    }

    TRegListFrm *showList()
    {
        Part<QAction>(*win, "nRegList")->trigger();
        TRegListFrm *list = records->regList();
        // The list reads the day's visits once its timer has run.
        (void)QTest::qWaitFor([list] { return !list->tmr1->isActive(); });
        return list;
    }

private slots:
    void cleanup()
    {
        win.reset();
        fx.reset();
    }

    void registeringANamesakeOpensItsNewVisit_data() { addBackends(); }
    void registeringANamesakeOpensItsNewVisit()
    {
        if (!open())
            QSKIP("PostgreSQL is not configured");
        const int older = addPat(7, QStringLiteral("张三"), QStringLiteral("13812345678"));
        TRegListFrm *list = showList();
        QSignalSpy opened(records, &RecordsAttachment::visitOpened);
        QTest::mouseClick(list->pnlDJ, Qt::LeftButton);
        TRegAddFrm *reg = list->regAddFrm();
        QVERIFY(reg && reg->isVisible());
        reg->edtTel->setFocus();
        QTest::keyClicks(reg->edtTel, QStringLiteral("5678"));
        QVERIFY(reg->pnlLst->isVisible()); // the older namesake is offered
        QTest::keyClicks(reg->edtTel, QStringLiteral("1234567"));
        reg->edtPatName->setFocus();
        reg->edtPatName->insert(QStringLiteral("张三"));
        reg->edtAge->setText(QStringLiteral("30"));
        QTest::mouseClick(reg->pnlSave, Qt::LeftButton);

        QCOMPARE(fx->sink.texts(), QStringList());
        QVERIFY(!reg->isVisible());
        QVERIFY(win->session().PatId() > older);
        QVERIFY(!win->session().outpatNum().isEmpty());
        QCOMPARE(win->session().patient().name, QStringLiteral("张三"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().at(0).toString(), win->session().outpatNum());
        QCOMPARE(opened.first().at(2).toBool(), true);
        QCOMPARE(fx->rows(QStringLiteral("SELECT patId, clinicTimes FROM tcm.his_reg_a")),
            QStringList { QStringLiteral("%1|1").arg(win->session().PatId()) });
    }

    // The list covers a range of days typed as digits into Chinese date boxes;
    // visits never treated come apart, after the visits, marked "未诊".
    void listsARangeWithUntreatedApart_data() { addBackends(); }
    void listsARangeWithUntreatedApart()
    {
        if (!open())
            QSKIP("PostgreSQL is not configured");
        const int pat = addPat(7, QStringLiteral("赵六"), QStringLiteral("13700001111"));
        addVisit(0, 7, pat, QStringLiteral("240301_00007090000"),
            QDateTime(QDate(2024, 3, 1), QTime(9, 0)), userId);
        addVisit(0, 7, pat, QStringLiteral("240304_00007090000"),
            QDateTime(QDate(2024, 3, 4), QTime(9, 0)), userId);
        addVisit(0, 7, pat, QStringLiteral("240305_00007080000"),
            QDateTime(QDate(2024, 3, 5), QTime(8, 0)), userId);
        SqlStatement empty("INSERT INTO tcm.his_reg_a (outpatNum, shopId, patId, drId, clinicTimes, "
                           "wrDate) VALUES ('240304_00007070000', 7, :p, :d, 1, :w)");
        empty.bind(QStringLiteral(":p"), pat)
            .bind(QStringLiteral(":d"), userId)
            .bind(QStringLiteral(":w"), QDateTime(QDate(2024, 3, 4), QTime(7, 0)));
        QVERIFY(fx->db->ExecSql(empty, true));

        TRegListFrm *list = showList();
        QVERIFY(QTest::qWaitForWindowExposed(list));
        QCOMPARE(list->dp1->locale().language(), QLocale::Chinese);
        QVERIFY(list->dp1->calendarWidget());
        QCOMPARE(list->dp1->calendarWidget()->locale().language(), QLocale::Chinese);
        QCOMPARE(list->dp1->calendarWidget()->firstDayOfWeek(), Qt::Monday);
        QCOMPARE(list->shownRows(), 1); // today only

        // The first day typed as digits, section by section.
        PointerClick(list->dp1, QPoint(12, list->dp1->height() / 2));
        list->dp1->setSelectedSection(QDateTimeEdit::YearSection);
        QTest::keyClicks(list->dp1, QStringLiteral("20240304"));
        QCOMPARE(list->dp1->date(), QDate(2024, 3, 4));
        QCOMPARE(list->dp2->date(), QDate(2024, 3, 5));
        PointerClick(list->pnlSearch);
        QCOMPARE(list->shownRows(), 3);
        QCOMPARE(list->ArrTPatMod[0]->row().OutpatNum, QStringLiteral("240304_00007090000"));
        QCOMPARE(list->ArrTPatMod[1]->row().OutpatNum, QStringLiteral("240305_00007080000"));
        TPatModFra *untreated = list->ArrTPatMod[2];
        QCOMPARE(untreated->row().OutpatNum, QStringLiteral("240304_00007070000"));
        QCOMPARE(untreated->lblSyn->text(), QStringLiteral("未诊"));
        QVERIFY(list->ArrTPatMod[0]->lblSyn->text() != QStringLiteral("未诊"));
    }

    void aBadPhoneWritesNothing_data() { addBackends(); }
    void aBadPhoneWritesNothing()
    {
        if (!open())
            QSKIP("PostgreSQL is not configured");
        TRegListFrm *list = showList();
        list->pnlDJClick();
        TRegAddFrm *reg = list->regAddFrm();
        reg->edtPatName->setText(QStringLiteral("李四"));
        reg->edtTel->setText(QStringLiteral("1381234567a"));
        QTest::mouseClick(reg->pnlSave, Qt::LeftButton);
        QCOMPARE(fx->sink.texts(), QStringList { QStringLiteral("电话只能填写数字") });
        QVERIFY(reg->isVisible());
        QCOMPARE(reg->edtPatName->text(), QStringLiteral("李四"));
        QCOMPARE(fx->rows(QStringLiteral("SELECT COUNT(*) FROM tcm.pat")), QStringList { "0" });
    }

    void openingLastMonthsVisitLeavesItUnchanged_data() { addBackends(); }
    void openingLastMonthsVisitLeavesItUnchanged()
    {
        if (!open())
            QSKIP("PostgreSQL is not configured");
        const int pat = addPat(7, QStringLiteral("赵六"), QStringLiteral("13700001111"));
        addVisit(0, 7, pat, QStringLiteral("240205_00007090000"),
            QDateTime(QDate(2024, 2, 5), QTime(9, 0)), userId);
        addVisit(0, 7, pat, QStringLiteral("240305_00007090000"),
            QDateTime(QDate(2024, 3, 5), QTime(9, 0)), otherUser, 2);
        const QStringList before
            = fx->rows(QStringLiteral("SELECT * FROM tcm.his_reg_a ORDER BY id"));
        win->session().SetOutpatNum(QStringLiteral("earlier"));
        TRegListFrm *list = showList();
        list->edtTel->setFocus();
        list->edtTel->insert(QStringLiteral("赵"));
        // Searching does not touch the visit the main window has open.
        QCOMPARE(win->session().outpatNum(), QStringLiteral("earlier"));
        QCOMPARE(list->shownRows(), 2);
        QCOMPARE(list->ArrTPatMod[0]->row().OutpatNum, QStringLiteral("240305_00007090000"));

        TPatModFra *lastMonth = listedRow(list, QStringLiteral("240205_00007090000"));
        QVERIFY(lastMonth);
        QCOMPARE(lastMonth->lblZL->caption(), QStringLiteral("查看"));
        QTest::mouseClick(lastMonth->lblZL, Qt::LeftButton);
        QCOMPARE(win->session().PatId(), pat);
        QVERIFY(win->session().outpatNum().isEmpty());
        Part<TPatientBar>(*win, "pnlPatInfo")->SavePatInfo();
        QCOMPARE(fx->rows(QStringLiteral("SELECT * FROM tcm.his_reg_a WHERE id <= 2 ORDER BY id")),
            before);

        // Another doctor's visit of today opens its history without becoming current.
        list = showList();
        list->edtTel->setFocus();
        QTest::keyClicks(list->edtTel, QStringLiteral("1111"));
        TPatModFra *theirs = listedRow(list, QStringLiteral("240305_00007090000"));
        QVERIFY(theirs);
        emit theirs->lblClinicTimes->clicked();
        QVERIFY(win->session().outpatNum().isEmpty());
        QTRY_COMPARE(records->patMed()->shownCards(), 2);
    }

    void followUpOnLastYearsCard_data() { addBackends(); }
    void followUpOnLastYearsCard()
    {
        if (!open())
            QSKIP("PostgreSQL is not configured");
        const int pat = addPat(7, QStringLiteral("孙八"), QStringLiteral("13500002222"));
        addVisit(2023, 7, pat, QStringLiteral("231001_00007090000"),
            QDateTime(QDate(2023, 10, 1), QTime(9, 0)), userId);
        addVisit(0, 7, pat, QStringLiteral("240301_00007090000"),
            QDateTime(QDate(2024, 3, 1), QTime(9, 0)), userId, 2);
        win->ShowPatient({ pat, QStringLiteral("孙八"), QStringLiteral("男"), QStringLiteral("42"),
                             QStringLiteral("13500002222"), QString() },
            QString());
        win->resize(1600, 900);
        PointerClick(Part<TClickLabel>(*win, "imgBtnBL"));
        TPatMedFrm *med = records->patMed();
        QTRY_COMPARE(med->shownCards(), 1);
        QVERIFY(med->edtMed->toPlainText().contains(QStringLiteral("姓名：孙八")));
        emit med->lblYear2->clicked();
        QCOMPARE(med->shownCards(), 1);
        QCOMPARE(med->chosenCard().year, 2023);
        QVERIFY(med->rb5->isChecked()); // nothing stored yet
        QTest::mouseClick(med->rb2, Qt::LeftButton);
        QTest::mouseClick(med->pnlSave, Qt::LeftButton);
        QCOMPARE(fx->sink.texts(), QStringList { QStringLiteral("保存成功") });
        QCOMPARE(fx->rows(QStringLiteral("SELECT returnPhone FROM tcm_2023.his_reg_a")),
            QStringList { QStringLiteral("好转") });
        QCOMPARE(fx->rows(QStringLiteral("SELECT COALESCE(returnPhone, '') FROM tcm.his_reg_a")),
            QStringList { QString() });

        QSignalSpy imported(records, &RecordsAttachment::importRequested);
        QTest::mouseClick(med->pnlImportMed, Qt::LeftButton);
        QCOMPARE(imported.size(), 1);
        QCOMPARE(imported.first().at(1).toString(), QStringLiteral("tcm_2023.his_reg_a"));
        QVERIFY(!med->isVisible());
    }

    void anotherClinicsVisitsStayOut_data() { addBackends(); }
    void anotherClinicsVisitsStayOut()
    {
        if (!open())
            QSKIP("PostgreSQL is not configured");
        const int ours = addPat(7, QStringLiteral("周一"), QStringLiteral("13300003333"));
        const int theirs = addPat(8, QStringLiteral("周二"), QStringLiteral("13200003333"));
        addVisit(0, 7, ours, QStringLiteral("240305_00007080000"),
            QDateTime(QDate(2024, 3, 5), QTime(8, 0)), userId);
        addVisit(0, 8, theirs, QStringLiteral("240305_00008080000"),
            QDateTime(QDate(2024, 3, 5), QTime(8, 0)),
            fx->addUser(8, QStringLiteral("济世堂"), QStringLiteral("13800138008"),
                QStringLiteral("pw"), QStringLiteral("赵医生")));
        TRegListFrm *list = showList();
        QTRY_COMPARE(list->shownRows(), 1);
        QCOMPARE(list->ArrTPatMod[0]->row().PatId, ours);
        QCOMPARE(list->lblFeeHead->text(), QStringLiteral("费用(合计:50)"));
        list->pnlDJClick();
        TRegAddFrm *reg = list->regAddFrm();
        reg->edtTel->setFocus();
        QTest::keyClicks(reg->edtTel, QStringLiteral("3333"));
        QCOMPARE(reg->sgPat->item(0, 1)->text(), QStringLiteral("周一"));
        QVERIFY(!reg->sgPat->item(1, 1) || reg->sgPat->item(1, 1)->text().isEmpty());
    }
};

QTEST_MAIN(RecordsWindowsTest)
#include "records_windows_test.moc"
