// The doctor's work is never lost without asking: the main window's close
// button, its close by the window manager (Alt+F4) and the bin ask in the
// program's own box while the visit holds work no save has written; a save of
// an earlier day's visit says that it writes a new visit of today. The demo
// visits' fees are what their orders are worth. On a demo installation with
// the knowledge loaded, through the real controls.

#include "app/core/app_env.h"
#include "app/core/loader_knowledge_loads.h"
#include "app/core/visit_save.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/msg_box_frm.h"
#include "app/ui/patient_bar.h"
#include "app/ui/program_question_box.h"
#include "app/ui/tpanel.h"
#include "app/workstation/visit_actions.h"
#include "app/workstation/workstation.h"
#include "consult/ui/ai_main_frm.h"
#include "consult/ui/consult_attach.h"
#include "data/text/money.h"
#include "rx/ui/cf_frm.h"
#include "rx/ui/ope_mfrm.h"
#include "rx/ui/pre_mfrm.h"
#include "rx/ui/rx_attach.h"
#include "app/ui/tclick_label.h"
#include "data/db/dmserver.h"
#include "data/schema/provision.h"
#include "data/text/cipher.h"
#include "tests/app/app_fixture.h"
#include "tests/support/pointer_click.h"
#include "tests/support/provisioned_install.h"
#include "tests/support/find_part.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

using namespace hs;
using namespace hs::test;

namespace {

// Answers the program's box once it is up: 确定 or 取消, as the pointer clicks.
// Polls without blocking, so whatever event loop runs when the box opens
// (the question's own) finds it.
struct BoxAnswer
{
    QStringList asked;
    void arm(QObject *context, bool yes)
    {
        auto *poll = new QTimer(context);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, context, [this, poll, yes] {
            TMsgBoxFrm *box = TMsgBoxFrm::instance();
            if (!box->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            asked.append(box->lblMsg->text());
            PointerClick(yes ? box->pnlViewMore : box->pnlCancel);
        });
        poll->start();
    }
};

} // namespace

class VisitGuardTest : public QObject
{
    Q_OBJECT

private:
    TempProgramDir dir;
    InstallSettings settings;
    RecordingSink sink;
    FixedClock clock{QDateTime::currentDateTime()};
    RecordingLauncher launcher;
    ScriptedQuestionBox question;
    ProgramQuestionBox programBox;
    std::unique_ptr<TDMServer> db;
    std::unique_ptr<Cipher> cipher;
    std::unique_ptr<LoaderKnowledgeLoads> loads;
    AppEnv env;
    DemoAccount demo;
    std::unique_ptr<TMainWinFrm> mw;
    BoxAnswer box;

    QStringList rows(const QString &sql)
    {
        QStringList out;
        QSqlQuery *q = db->GetDB(SqlStatement(sql), true);
        while (q && q->next()) {
            QStringList values;
            for (int i = 0; i < q->record().count(); ++i)
                values << q->value(i).toString();
            out << values.join(u'|');
        }
        if (q)
            q->finish();
        return out;
    }

    TAiMainFrm *ai() { return FindConsultation(*mw)->ai; }

    // A chip nobody saved yet.
    void addUnsavedChip()
    {
        ai()->AddSelSym(QStringLiteral("0"), QStringLiteral("1"));
        QVERIFY(!ai()->GetSymIds().isEmpty());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("HENGSU_SOURCE_DIR"), "HENGSU_SOURCE_DIR is not set");
        InstallSettings requested;
        requested.programDir = dir.path();
        ProvisionOptions options;
        options.demo = true;
        options.knowledgeDir = qEnvironmentVariable("HENGSU_SOURCE_DIR") + QStringLiteral("/knowledge");
        options.today = clock.today();
        ProvisionedInstall r = ProvisionForTest(InstallSettings::Backend::Sqlite, requested, options);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(r.demo);
        demo = *r.demo;
        settings = r.settings;
        db = std::make_unique<TDMServer>(settings, &sink);
        cipher = std::make_unique<Cipher>(settings.keyText);
        loads = std::make_unique<LoaderKnowledgeLoads>(*db, *cipher);
        env.db = db.get();
        env.cipher = cipher.get();
        env.sink = &sink;
        env.clock = &clock;
        env.launcher = &launcher;
        env.question = &question;
        env.confirm = &programBox;
        env.loads = loads.get();
        env.programDir = dir.path();
    }

    void init()
    {
        mw = std::make_unique<TMainWinFrm>(env);
        AttachWorkstation(*mw);
        const QStringList user = rows(QStringLiteral("SELECT id, name FROM tcm.[user] WHERE shopId = %1 "
                                                     "ORDER BY id LIMIT 1").arg(demo.shopId));
        QVERIFY(!user.isEmpty());
        mw->SetSignIn({QString::number(demo.shopId), QStringLiteral("衡素示范中医馆"),
                       user.first().section(u'|', 0, 0), user.first().section(u'|', 1)});
        mw->resize(1600, 900);
        mw->show();
        mw->setEnabled(true);
        QVERIFY(QTest::qWaitForWindowExposed(mw.get()));
        QVERIFY(QTest::qWaitFor([&] { return !mw->session().LstAliases.empty() && !mw->session().LstHerbPrice.empty()
                                             && mw->session().DiseaseStuc.MaxId() > 0; }, 20000));
        Prescriptions(*mw)->ctx.confirm = [](const QString &) { return true; };
        box.asked.clear();
        sink.clear();
    }

    void cleanup() { mw.reset(); }

    void unsavedWorkIsAskedFor_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("yes");
        for (const char *how : {"close button", "window close (Alt+F4)", "bin"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, 确定").arg(QString::fromUtf8(how))))
                << QString::fromUtf8(how) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, 取消").arg(QString::fromUtf8(how))))
                << QString::fromUtf8(how) << false;
        }
    }
    void unsavedWorkIsAskedFor()
    {
        QFETCH(QString, how);
        QFETCH(bool, yes);
        addUnsavedChip();
        QSignalSpy ends(mw.get(), &TMainWinFrm::endRequested);
        box.arm(this, yes);
        const bool bin = how == QStringLiteral("bin");
        if (how == QStringLiteral("close button"))
            PointerClick(Part<TPanel>(*mw, "pnlClose"));
        else if (bin)
            PointerClick(Part<TClickLabel>(*mw, "imgBtnClear"));
        else
            mw->windowHandle()->close(); // as the window manager asks on Alt+F4
        QTRY_COMPARE(box.asked.size(), 1);
        QVERIFY2(box.asked.first().contains(bin ? QStringLiteral("清空") : QStringLiteral("关闭")),
                 qPrintable(box.asked.first()));
        if (bin) {
            QCOMPARE(ai()->GetSymIds().isEmpty(), yes);
            QVERIFY(mw->isVisible());
        } else {
            QCOMPARE(mw->isVisible(), !yes);
            QCOMPARE(ends.count(), yes ? 1 : 0);
            QVERIFY(!ai()->GetSymIds().isEmpty());
        }
    }

    // Nothing unsaved: no question; a saved visit is not unsaved work.
    void savedWorkGoesWithoutAsking()
    {
        PointerClick(Part<TClickLabel>(*mw, "imgBtnClear"));
        const QStringList pat = rows(QStringLiteral("SELECT PatId, name, gender FROM tcm.pat WHERE shopId = %1 "
                                                    "ORDER BY PatId LIMIT 1").arg(demo.shopId));
        const QStringList p = pat.value(0).split(u'|');
        QCOMPARE(p.size(), 3);
        mw->ShowPatient({p[0].toInt(), p[1], p[2], QStringLiteral("40"), QString(), QString()}, QString());
        addUnsavedChip();
        QVERIFY(mw->HasUnsavedWork());
        PointerClick(Part<TClickLabel>(*mw, "imgBtnComp"));
        QVERIFY2(sink.texts().contains(QStringLiteral("处方保存成功")), qPrintable(sink.texts().join(u'|')));
        QVERIFY(!mw->HasUnsavedWork());
        QSignalSpy ends(mw.get(), &TMainWinFrm::endRequested);
        PointerClick(Part<TPanel>(*mw, "pnlClose"));
        QCOMPARE(ends.count(), 1);
        QVERIFY(box.asked.isEmpty());
    }

    // The patient's details typed over and not saved stop the visit's save
    // until the bar's own save has written them.
    void changedPatientStopsTheSave()
    {
        PointerClick(Part<TClickLabel>(*mw, "imgBtnClear"));
        const QStringList pat = rows(QStringLiteral("SELECT PatId, name, gender FROM tcm.pat WHERE shopId = %1 "
                                                    "ORDER BY PatId LIMIT 1").arg(demo.shopId));
        const QStringList p = pat.value(0).split(u'|');
        QCOMPARE(p.size(), 3);
        mw->ShowPatient({p[0].toInt(), p[1], p[2], QStringLiteral("40"), QStringLiteral("13800001111"),
                         QStringLiteral("城南路18号")},
                        QString());
        addUnsavedChip();
        TPatientBar *bar = Part<TPatientBar>(*mw, "pnlPatInfo");
        bar->edtAge->setFocus();
        bar->edtAge->selectAll();
        QTest::keyClicks(bar->edtAge, QStringLiteral("41"));
        QVERIFY(mw->session().patientUnsaved());
        QVERIFY(bar->pnlBtnSave->isVisibleTo(bar));
        QCOMPARE(mw->session().patient().age, QStringLiteral("41"));
        sink.clear();
        PointerClick(Part<TClickLabel>(*mw, "imgBtnComp"));
        QVERIFY2(sink.texts().contains(QStringLiteral("客户信息未保存")), qPrintable(sink.texts().join(u'|')));
        sink.clear();
        bar->SavePatInfo();
        QVERIFY2(!mw->session().patientUnsaved(), qPrintable(sink.texts().join(u'|')));
        QVERIFY(!bar->pnlBtnSave->isVisibleTo(bar));
        sink.clear();
        PointerClick(Part<TClickLabel>(*mw, "imgBtnComp"));
        QVERIFY2(sink.texts().contains(QStringLiteral("处方保存成功")), qPrintable(sink.texts().join(u'|')));
    }

    // Saving an earlier day's visit opened to be read asks first; declined,
    // nothing is written; accepted, a new visit of today, the earlier unchanged.
    void earlierVisitSavedAsNewAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("确定") << true;
        QTest::newRow("取消") << false;
    }
    void earlierVisitSavedAsNewAsks()
    {
        QFETCH(bool, yes);
        const QString today = clock.today().toString(QStringLiteral("yyyy-MM-dd"));
        const QStringList earlier = rows(QStringLiteral(
            "SELECT v.outpatNum, v.patId, p.name, p.gender FROM tcm.his_reg_a v JOIN tcm.pat p ON p.PatId = v.patId "
            "WHERE v.shopId = %1 AND v.symIds <> '' AND v.wrDate < '%2' ORDER BY v.outpatNum LIMIT 1")
                                             .arg(demo.shopId)
                                             .arg(today));
        QCOMPARE(earlier.size(), 1);
        const QStringList e = earlier.first().split(u'|');
        const QString before = rows(QStringLiteral("SELECT * FROM tcm.his_reg_a WHERE outpatNum = '%1'").arg(e[0])).value(0);
        const int count = rows(QStringLiteral("SELECT COUNT(*) FROM tcm.his_reg_a")).value(0).toInt();
        // As the visit list's "查看" opens it: the patient without a current visit.
        mw->ShowPatient({e[1].toInt(), e[2], e[3], QStringLiteral("50"), QString(), QString()}, QString());
        QVERIFY(Visit(*mw)->OpenVisit(e[0], QStringLiteral("tcm.his_reg_a")));
        QVERIFY(!mw->HasUnsavedWork());

        box.arm(this, yes);
        PointerClick(Part<TClickLabel>(*mw, "imgBtnComp"));
        QTRY_COMPARE(box.asked.size(), 1);
        QVERIFY2(box.asked.first().contains(QStringLiteral("原病历保持不变")), qPrintable(box.asked.first()));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM tcm.his_reg_a")).value(0).toInt(), count + (yes ? 1 : 0));
        QCOMPARE(rows(QStringLiteral("SELECT * FROM tcm.his_reg_a WHERE outpatNum = '%1'").arg(e[0])).value(0), before);
        QCOMPARE(mw->session().outpatNum().isEmpty(), !yes);
        QCOMPARE(sink.texts().contains(QStringLiteral("处方保存成功")), yes);
        if (yes) {
            // The new visit is the current one: the next save updates it, unasked.
            box.asked.clear();
            PointerClick(Part<TClickLabel>(*mw, "imgBtnComp"));
            QVERIFY(box.asked.isEmpty());
            QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM tcm.his_reg_a")).value(0).toInt(), count + 1);
        }
    }

    // Every finished demo visit lists the fee its orders are worth.
    void demoFeesMatchTheirOrders()
    {
        const QStringList visits = rows(QStringLiteral(
            "SELECT outpatNum, fee FROM tcm.his_reg_a WHERE shopId = %1 AND symIds <> '' ORDER BY outpatNum")
                                            .arg(demo.shopId));
        QVERIFY(visits.size() >= 3);
        RxPanels *rx = Prescriptions(*mw);
        for (const QString &v : visits) {
            const QStringList f = v.split(u'|');
            QVERIFY(Visit(*mw)->OpenVisit(f[0], QStringLiteral("tcm.his_reg_a")));
            const Money orders = rx->Pre_mfrm1->Fee() + rx->Pre_mfrm2->Fee() + rx->CFFrm->Fee()
                + rx->Ope_MFrm->Fee();
            QCOMPARE(orders.YuanText(), Money::Stored(f[1]).YuanText());
        }
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    VisitGuardTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "visit_guard_test.moc"
