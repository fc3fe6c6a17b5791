// The statistics window from the main window's menu: offered only to those
// who may see the clinic's reports, opened by a click on its menu item, with
// this clinic's figures and their export.
#include "admin/core/clinic_signup.h"
#include "admin/ui/admin_attach.h"
#include "admin/ui/stats_frm.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tpanel.h"
#include "tests/app/app_fixture.h"
#include "tests/support/click_under_point.h"
#include "tests/support/find_part.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

using namespace hs;
using namespace hs::test;

namespace {

const QString kNoRights = QStringLiteral(
    "诊疗/理疗:1,药房管理:0,收费:0,理疗:0,价格维护:0,日报表:0,员工管理:0,年报表:0");

} // namespace

class StatsWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<TMainWinFrm> mw;
    int shop = 0;
    int owner = 0;

    void signIn(int userId)
    {
        SignInValues v;
        v.ShopId = QString::number(shop);
        v.ShopName = QStringLiteral("仁和堂");
        v.UserId = QString::number(userId);
        v.UserName = QStringLiteral("员工");
        mw->SetSignIn(v);
    }
    int addStaff(const QString &tel, const QString &power)
    {
        const int id = fx->addUser(shop, QStringLiteral("仁和堂"), tel,
                                   QStringLiteral("Fuling-2024"), QStringLiteral("王药师"));
        fx->db->ExecSql(SqlStatement("UPDATE tcm.[user] SET power = :p WHERE id = :id")
                            .bind(QStringLiteral(":p"), power)
                            .bind(QStringLiteral(":id"), id),
                        true);
        return id;
    }
    void addVisit(int shopId, const QString &num, const QString &fee)
    {
        QVERIFY(fx->db->ExecSql(
            SqlStatement("INSERT INTO tcm.his_reg_a (outpatNum, shopId, patId, drId, clinicTimes, "
                         "fee, tcmDisease, symIds, prContent, wrDate) VALUES (:n, :s, 1, :d, 1, :f, "
                         "'风寒束表证', '0,12,1,1', '&&', :w)")
                .bind(QStringLiteral(":n"), num)
                .bind(QStringLiteral(":s"), shopId)
                .bind(QStringLiteral(":d"), owner)
                .bind(QStringLiteral(":f"), fee)
                .bind(QStringLiteral(":w"), QDateTime(QDate(2024, 3, 5), QTime(10, 0))),
            true));
    }
    // Opens the menu as the mouse does; whether 统计 is offered.
    bool offered()
    {
        Part<QMenu>(*mw, "pm")->popup(QPoint(100, 100));
        if (!QTest::qWaitForWindowExposed(Part<QMenu>(*mw, "pm")))
            return false;
        const bool visible = Part<QAction>(*mw, "N13")->isVisible();
        if (!visible)
            Part<QMenu>(*mw, "pm")->hide();
        return visible;
    }

private slots:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        QVERIFY2(fx->isValid(), qPrintable(fx->error()));
        const SignUpResult r = SignUpClinic(
            *fx->db, {QStringLiteral("仁和堂"), QString(), QStringLiteral("李医生"),
                      QStringLiteral("13900000001"), QStringLiteral("Fuling-2024")});
        QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
        shop = r.shopId;
        owner = fx->rows(QStringLiteral("SELECT id FROM tcm.[user] WHERE userid = '13900000001'"))
                    .value(0)
                    .toInt();
        mw = std::make_unique<TMainWinFrm>(fx->env);
        AttachAdministration(*mw);
        fx->sink.clear();
    }

    void cleanup()
    {
        mw.reset();
        fx.reset();
    }

    void offeredToTheOwnerAndToReportRightsOnly()
    {
        signIn(addStaff(QStringLiteral("13900000002"), kNoRights));
        QVERIFY(!offered());
        signIn(addStaff(QStringLiteral("13900000003"),
                        QString(kNoRights).replace(QStringLiteral("日报表:0"),
                                                   QStringLiteral("日报表:1"))));
        QVERIFY(offered());
        Part<QMenu>(*mw, "pm")->hide();
        signIn(owner);
        QVERIFY(offered());
        Part<QMenu>(*mw, "pm")->hide();
    }

    void theClinicsFiguresAndTheirExport()
    {
        addVisit(shop, QStringLiteral("a-1"), QStringLiteral("20"));
        addVisit(shop, QStringLiteral("a-2"), QStringLiteral("15.5"));
        addVisit(1, QStringLiteral("t-1"), QStringLiteral("999")); // the template clinic's
        signIn(owner);
        QVERIFY(offered());
        QTest::mouseClick(Part<QMenu>(*mw, "pm"), Qt::LeftButton, {}, Part<QMenu>(*mw, "pm")->actionGeometry(Part<QAction>(*mw, "N13")).center());
        TStatsFrm *frm = StatsFrm(*mw);
        QTRY_VERIFY(frm->isVisible());
        // This month of the desk's clock, by day.
        QCOMPARE(frm->dtpFrom->date(), QDate(2024, 3, 1));
        QCOMPARE(frm->dtpTo->date(), QDate(2024, 3, 5));
        QVERIFY2(frm->lblSummary->text().startsWith(QStringLiteral("就诊 2 人次（未诊 0）")),
                 qPrintable(frm->lblSummary->text()));
        QVERIFY(frm->lblSummary->text().contains(QStringLiteral("收入 35.50 元")));
        QCOMPARE(frm->sgVisits->rowCount(), 5);
        QCOMPARE(frm->sgVisits->item(4, 1)->text(), QStringLiteral("2"));
        QCOMPARE(frm->sgDiagnoses->item(0, 0)->text(), QStringLiteral("风寒束表证"));

        // Another period: nothing on those days.
        frm->dtpFrom->setDate(QDate(2024, 3, 6));
        frm->dtpTo->setDate(QDate(2024, 3, 31));
        ClickOn(frm->pnlQuery);
        QVERIFY(frm->lblSummary->text().startsWith(QStringLiteral("就诊 0 人次")));
        frm->dtpFrom->setDate(QDate(2024, 3, 1));
        ClickOn(frm->pnlQuery);

        ClickOn(frm->pnlCsv);
        const QString csvPath = fx->env.programDir
            + QStringLiteral("/export/统计_%1_20240301_20240331.csv").arg(shop);
        QVERIFY2(QFile::exists(csvPath), qPrintable(fx->sink.texts().join(u'/')));
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(csv.readAll());
        QVERIFY(text.contains(QStringLiteral("合计,2,2,0,0,35.50")));
        QVERIFY(!text.contains(QStringLiteral("999")));
        QVERIFY(fx->sink.texts().last().startsWith(QStringLiteral("已导出：")));

        ClickOn(frm->pnlPdf);
        QFile pdf(fx->env.programDir
                  + QStringLiteral("/export/统计_%1_20240301_20240331.pdf").arg(shop));
        QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(fx->sink.texts().join(u'/')));
        QVERIFY(pdf.read(5) == "%PDF-");
    }
};

QTEST_MAIN(StatsWindowTest)
#include "stats_window_test.moc"
