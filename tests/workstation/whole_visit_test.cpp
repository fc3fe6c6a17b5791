// One whole visit through the real windows, offscreen, on a demo installation
// with the knowledge loaded: sign in, find the demo patient by four phone
// digits, receive, add a treatment set from its tree, symptoms by pinyin and
// a tongue option clicked on its text, apply the first candidate's formula,
// save, clear, restore from the visit number and print to PDF, the save, clear
// and print through their buttons, clicked where they are drawn. The program's smoke test, run on the embedded database and on the
// central server with the demo clinic's own database login (which reaches
// only its own rows and never a stored password), through the connection
// pooler when the test server has one.

#include "app/core/app_env.h"
#include "app/core/knowledge_page.h"
#include "app/core/loader_knowledge_loads.h"
#include "app/ui/lit_search_box.h"
#include "app/ui/load_panel.h"
#include "app/ui/login_frm.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/pat_info_mod_fra.h"
#include "app/ui/patient_bar.h"
#include "app/ui/pr_tab_bar.h"
#include "app/ui/tpanel.h"
#include "app/workstation/visit_actions.h"
#include "app/workstation/workstation.h"
#include "consult/ui/ai_main_frm.h"
#include "consult/ui/consult_attach.h"
#include "consult/ui/disease_item_fra.h"
#include "consult/ui/sel_sym_fra.h"
#include "consult/ui/sym_option_frm.h"
#include "consult/ui/syn_frm.h"
#include "app/ui/tclick_label.h"
#include "data/db/dmserver.h"
#include "data/schema/provision.h"
#include "data/text/cipher.h"
#include "rx/print/print_rp_frm.h"
#include "rx/ui/ope_mfrm.h"
#include "rx/ui/ope_tree_frm.h"
#include "rx/ui/pre_frames.h"
#include "rx/ui/pre_frm.h"
#include "rx/ui/pre_mfrm.h"
#include "rx/core/herb_rx.h"
#include "rx/ui/rx_attach.h"
#include "tests/app/app_fixture.h"
#include "tests/support/click_under_point.h"
#include "tests/support/provisioned_install.h"
#include "tests/support/find_part.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

using namespace hs;
using namespace hs::test;

class WholeVisitTest : public QObject
{
    Q_OBJECT

public:
    explicit WholeVisitTest(InstallSettings::Backend backend) : backend(backend) { }

private:
    const InstallSettings::Backend backend;
    TempProgramDir dir;
    InstallSettings settings;
    std::unique_ptr<PgTestDatabase> pg;
    RecordingSink sink;
    // A fixed day: the demo clinic, the visit numbers and the "visited today"
    // checks all follow this clock, never the machine's.
    FixedClock clock{QDateTime(QDate(2026, 3, 5), QTime(10, 30))};
    RecordingLauncher launcher;
    ScriptedQuestionBox question;
    std::unique_ptr<TDMServer> db;
    std::unique_ptr<Cipher> cipher;
    std::unique_ptr<LoaderKnowledgeLoads> loads;
    AppEnv env;
    DemoAccount demo;

    // What the steps hand on.
    std::unique_ptr<TMainWinFrm> mw;
    std::unique_ptr<TLoginFrm> login;
    ConsultationParts *consult = nullptr;
    RxPanels *rx = nullptr;
    QStringList demoVisits;
    QStringList pat; // PatId, tel1
    QString visitNum;
    QStringList saved; // symIds, tcmDisease, prContent, fee

    // An action button of the order bar, found as a user finds it: by its name.
    QWidget *imgBtn(const char *name) const
    {
        return mw->findChild<TClickLabel *>(QString::fromLatin1(name));
    }

    QStringList storedVisit()
    {
        return row(QStringLiteral(
            "SELECT symIds, tcmDisease, prContent, fee FROM tcm.his_reg_a WHERE outpatNum = '%1'")
                       .arg(visitNum));
    }

    QStringList row(const QString &sql)
    {
        QStringList out;
        QSqlQuery *q = db->GetDB(SqlStatement(sql), true);
        if (q && q->next()) {
            for (int i = 0; i < q->record().count(); ++i)
                out << q->value(i).toString();
        }
        if (q)
            q->finish();
        return out;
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
        ProvisionedInstall r = ProvisionForTest(backend, requested, options);
        if (!r.skipReason.isEmpty())
            QSKIP(qPrintable(r.skipReason));
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(r.demo);
        pg = std::move(r.pg);
        demo = *r.demo;
        settings = r.settings;
        // The installation's offline pages, as init writes them.
        QProcess site;
        site.start(QStringLiteral(HS_ADMIN_PROGRAM),
                   {QStringLiteral("site"), QStringLiteral("--dir"), dir.path(), QStringLiteral("--knowledge"),
                    options.knowledgeDir});
        QVERIFY(site.waitForFinished(120000));
        QVERIFY2(site.exitCode() == 0, site.readAllStandardError().constData());
        if (backend == InstallSettings::Backend::Postgres) {
            // A clinic's workstation signs in to the server with its own login.
            QVERIFY(!demo.dbLogin.isEmpty());
            settings.login = demo.dbLogin;
            settings.password = demo.dbPassword;
            // ... through the connection pooler in front of the server, as the
            // desks of a clinic chain do (every transaction on whichever server
            // connection the pooler hands out).
            const int pool = qEnvironmentVariableIntValue("HENGSU_TEST_PG_POOL_PORT");
            QVERIFY2(pool > 0 || !PgTestDatabase::required(),
                     "HENGSU_TEST_PG_POOL_PORT is not set (scripts/pg.sh starts the pooler)");
            if (pool > 0)
                settings.port = pool;
        }
        db = std::make_unique<TDMServer>(settings, &sink);
        cipher = std::make_unique<Cipher>(settings.keyText);
        loads = std::make_unique<LoaderKnowledgeLoads>(*db, *cipher);
        env.db = db.get();
        env.cipher = cipher.get();
        env.sink = &sink;
        env.clock = &clock;
        env.launcher = &launcher;
        env.question = &question;
        env.loads = loads.get();
        env.programDir = dir.path();
        env.siteBase = KnowledgeSiteBase(settings.siteBase, dir.path());
    }

    // The steps of one visit, in order: each works on what the one before left.
    void signIn()
    {
        mw = std::make_unique<TMainWinFrm>(env);
        AttachWorkstation(*mw);
        mw->resize(1600, 900);

        login = std::make_unique<TLoginFrm>(env, mw.get());
        login->show();
        QTRY_VERIFY(!Part<QTimer>(*login, "tmr1")->isActive());
        Part<QLineEdit>(*login, "edtName")->setText(demo.userId);
        Part<QLineEdit>(*login, "edtPwd")->setText(demo.password);
        login->pnlLoginClick();
        QTRY_VERIFY(mw->isVisible());
        QCOMPARE(mw->session().ShopId(), QString::number(demo.shopId));
        const VisitSession &session = mw->session();
        QVERIFY2(QTest::qWaitFor([&] { return session.DiseaseStuc.MaxId() > 0 && !session.LstAliases.empty()
                                              && !session.LstHerbPrice.empty(); }, 20000),
                 qPrintable(sink.texts().join(QLatin1Char('|'))));
        consult = FindConsultation(*mw);
        rx = Prescriptions(*mw);
        QVERIFY(consult);
        QVERIFY(rx);
    }

    // The literature search opens the local page of the knowledge site; a
    // page that is not there gives a message instead of nothing.
    void literaturePage()
    {
        QVERIFY(rx);
        TLitSearchBox &lit = *Part<TLitSearchBox>(*mw, "pnlSBox");
        lit.edtS->setText(QStringLiteral("桂枝汤"));
        QList<QListWidgetItem *> found = lit.lstS1->findItems(QStringLiteral("桂枝汤"), Qt::MatchStartsWith);
        QVERIFY(!found.isEmpty());
        lit.lstS1DblClick(found.first());
        QVERIFY(!launcher.urls.isEmpty());
        const QUrl page(launcher.urls.last());
        QVERIFY2(page.isLocalFile() && QFile::exists(page.toLocalFile()), qPrintable(page.toString()));
        const QString pagePath = page.toLocalFile();
        QVERIFY(QFile::rename(pagePath, pagePath + QStringLiteral(".gone")));
        sink.clear();
        lit.lstS1DblClick(found.first());
        QVERIFY(sink.texts().join(QString()).contains(QStringLiteral("知识库页面不存在")));
        QVERIFY(QFile::rename(pagePath + QStringLiteral(".gone"), pagePath));
        lit.pnlSCloseClick();
    }

    // Every finished demo visit of this year opens again without a message.
    void demoVisitsOpen()
    {
        QVERIFY(rx);
        QSqlQuery *q = db->GetDB(SqlStatement(QStringLiteral(
                                     "SELECT outpatNum FROM tcm.his_reg_a WHERE shopId = %1 "
                                     "AND symIds <> '' ORDER BY outpatNum")
                                                  .arg(demo.shopId)),
                                 true);
        while (q && q->next())
            demoVisits << q->value(0).toString();
        QVERIFY(demoVisits.size() >= 3);
        sink.clear();
        for (const QString &number : std::as_const(demoVisits)) {
            QVERIFY2(Visit(*mw)->OpenVisit(number, QStringLiteral("tcm.his_reg_a")), qPrintable(number));
            QVERIFY2(sink.messages.isEmpty(), qPrintable(sink.texts().join(QLatin1Char('|'))));
            QVERIFY(consult->ai->GetSymIds().size() > 0);
        }
        // 清空, clicked: what was opened is stored, so it asks nothing.
        question.asked.clear();
        QCOMPARE(ClickOn(imgBtn("imgBtnClear")), imgBtn("imgBtnClear"));
        QCOMPARE(question.asked, QStringList());
        QVERIFY(consult->ai->GetSymIds().isEmpty());
    }

    // The demo patient by the last four digits of the phone, received for a new visit.
    void receivePatient()
    {
        QVERIFY(rx);
        pat = row(QStringLiteral("SELECT PatId, tel1 FROM tcm.pat WHERE shopId = %1 "
                                 "ORDER BY PatId LIMIT 1").arg(demo.shopId));
        QCOMPARE(pat.size(), 2);
        const QString digits = QStringLiteral("%1").arg(pat[1].toInt(), 4, 10, QLatin1Char('0'));
        TPatientBar &bar = *Part<TPatientBar>(*mw, "pnlPatInfo");
        QTest::keyClicks(bar.edtTel, digits);
        QTRY_VERIFY(bar.ArrPatInfo[0]->isVisibleTo(bar.pnlLst));
        bar.PatInfoModFraBtnJZClick(bar.ArrPatInfo[0]);
        QCOMPARE(mw->session().PatId(), pat[0].toInt());
        QVERIFY(!mw->session().outpatNum().isEmpty());
        visitNum = mw->session().outpatNum();
    }

    // A treatment set from the tree, double-clicked where it is drawn: it
    // names the visit's disease in the symptom row.
    void treatmentSet()
    {
        QVERIFY(!visitNum.isEmpty());
        mw->ActivatePrTab(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPr4);
        QTRY_VERIFY(rx->OpeTreeFrm->tvOpe->topLevelItemCount() > 0);
        QTreeWidget *tree = rx->OpeTreeFrm->tvOpe;
        const QList<QTreeWidgetItem *> sets =
            tree->findItems(QStringLiteral("感冒（风寒）"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(sets.size(), 1);
        tree->scrollToItem(sets.first());
        const QPoint setAt = tree->visualItemRect(sets.first()).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, setAt);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, setAt);
        QTRY_VERIFY(rx->Ope_MFrm->ItemCount() > 0);
        const consult::SelSymModel &model = consult->ai->model();
        QCOMPARE(model.Chips(consult::ChipRow::Sym).size(), 1);
        QCOMPARE(model.Chips(consult::ChipRow::Sym).first().name, QStringLiteral("感冒（风寒）"));
    }

    void symptomsByPinyin()
    {
        QVERIFY(!visitNum.isEmpty());
        TAiMainFrm *ai = consult->ai;
        for (const auto &[typed, name] : {std::pair{"FR", "发热"}, {"WH", "恶寒"}, {"TT", "头痛"},
                                          {"WH", "无汗"}}) {
            ai->edtSearch->setFocus();
            ai->edtSearch->setText(QString());
            ai->edtSearch->setText(QString::fromUtf8(typed));
            QList<QListWidgetItem *> hits =
                ai->LstSym->findItems(QString::fromUtf8(name), Qt::MatchStartsWith);
            QVERIFY2(!hits.isEmpty(), name);
            ai->LstSym->setCurrentItem(hits.first());
            ai->LstSymDblClick();
        }
        QVERIFY(ai->GetSymIds().split(QLatin1Char(',')).size() >= 3);
    }

    // A tongue option of the 辅助问诊 panel, clicked on its text: one chip.
    void tongueOption()
    {
        QVERIFY(!visitNum.isEmpty());
        mw->ActivatePrTab(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPr5);
        mw->pnlTitClick(Part<TPanel>(*mw, "pnlTit5"));
        TSymOptionFrm *tongues = consult->options[4];
        QVERIFY(tongues);
        TSelSymFra *option = nullptr;
        QTRY_VERIFY((option = tongues->findOption(QStringLiteral("舌淡红"))) && option->isVisible());
        QCOMPARE(ClickOn(option->lblName), option->lblName);
        QCOMPARE(consult->ai->model().Chips(consult::ChipRow::Tongue).size(), 1);
    }

    // The first candidate's first formula, applied.
    void applyFormula()
    {
        QVERIFY(!visitNum.isEmpty());
        TSynFrm *syn = consult->syn;
        QTRY_VERIFY(!syn->arrSyn[0]->isHidden());
        rx->ctx.confirm = [](const QString &) { return true; };
        emit syn->arrSyn[0]->lblPre[0]->clicked();
        QTRY_VERIFY(rx->PreFrm->isVisible());
        QTRY_VERIFY(Part<QWidget>(*rx->PreFrm, "ArrHer0")->isVisible());
        sink.clear();
        rx->PreFrm->pnlSaveClick();
        QTRY_VERIFY2(rx->Pre_mfrm1->HerbCount() > 0, qPrintable(sink.texts().join(QLatin1Char('|'))));
        QVERIFY(rx->Pre_mfrm1->Fee().E4() > 0);
    }

    // 保存, clicked: the chips and both orders in the visit's row.
    void saveByClick()
    {
        QVERIFY(!visitNum.isEmpty());
        sink.clear();
        QCOMPARE(ClickOn(imgBtn("imgBtnComp")), imgBtn("imgBtnComp"));
        QVERIFY2(sink.texts().contains(QStringLiteral("处方保存成功")),
                 qPrintable(sink.texts().join(QLatin1Char('|'))));
        QCOMPARE(mw->session().outpatNum(), visitNum);
        saved = storedVisit();
        QCOMPARE(saved.size(), 4);
        QVERIFY(saved[2].startsWith(QStringLiteral("1|")));
        QVERIFY(saved[2].contains(QStringLiteral("&4|")));
        QVERIFY(saved[3].toInt() > 0);
        QVERIFY(!Visit(*mw)->HasUnsavedWork());
    }

    // Opening another visit drops the results of the consultation open now.
    void openAnotherVisit()
    {
        QCOMPARE(saved.size(), 4);
        TSynFrm *syn = consult->syn;
        QVERIFY(!syn->arrSyn[0]->isHidden());
        QVERIFY(Visit(*mw)->OpenVisit(demoVisits.first(), QStringLiteral("tcm.his_reg_a")));
        QVERIFY(syn->arrSyn[0]->isHidden());
    }

    // 清空, clicked, then the visit restored from its number: the chips and
    // orders come back, and saving again stores the same record.
    void clearAndRestore()
    {
        QCOMPARE(saved.size(), 4);
        TAiMainFrm *ai = consult->ai;
        QCOMPARE(ClickOn(imgBtn("imgBtnClear")), imgBtn("imgBtnClear"));
        QCOMPARE(rx->Pre_mfrm1->HerbCount(), 0);
        QVERIFY(ai->GetSymIds().isEmpty());
        QCOMPARE(mw->session().PatId(), 0);
        QVERIFY(Visit(*mw)->GetItems(visitNum));
        QVERIFY(rx->Pre_mfrm1->HerbCount() > 0);
        QVERIFY(rx->Ope_MFrm->ItemCount() > 0);
        // The set's chip comes back with its name, the option's too.
        QCOMPARE(ai->model().Chips(consult::ChipRow::Sym).first().name, QStringLiteral("感冒（风寒）"));
        QCOMPARE(ai->model().Chips(consult::ChipRow::Tongue).first().name, QStringLiteral("舌淡红"));
        mw->ShowPatient({pat[0].toInt(), QStringLiteral("患者"), QStringLiteral("男"),
                         QStringLiteral("40"), QString(), QString()},
                        visitNum);
        sink.clear();
        QCOMPARE(ClickOn(imgBtn("imgBtnComp")), imgBtn("imgBtnComp"));
        QVERIFY2(sink.texts().contains(QStringLiteral("处方保存成功")),
                 qPrintable(sink.texts().join(QLatin1Char('|'))));
        QCOMPARE(storedVisit(), saved);
    }

    // 打印, clicked on the herbal page: the dialog's PDF holds the visit, the
    // clinic and the herbs by their own characters.
    void printByClick()
    {
        QCOMPARE(saved.size(), 4);
        mw->ActivatePrTab(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPR1);
        QVERIFY(!mw->findChild<TPrintRPFrm *>());
        QCOMPARE(ClickOn(imgBtn("imgBtnPRT")), imgBtn("imgBtnPRT"));
        auto *dialog = mw->findChild<TPrintRPFrm *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->sheet().outpatNum, visitNum);
        PrintDialogEnv printEnv;
        printEnv.programDir = dir.path();
        printEnv.dbDir = env.dbDir();
        printEnv.sink = &sink;
        printEnv.clock = &clock;
        printEnv.choosePdfPath = [](const QString &suggested) { return suggested; };
        dialog->SetEnv(printEnv);
        const QString pdf = dialog->ExportPdf();
        QVERIFY(!pdf.isEmpty());
        QVERIFY(QFile::exists(pdf));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(content.contains(visitNum), qPrintable(content));
        QVERIFY2(content.contains(mw->session().ShopName()), qPrintable(content));
        for (const rx::HerbItem &h : rx->Pre_mfrm1->model().Items())
            QVERIFY2(content.contains(h.name), qPrintable(h.name + QStringLiteral(" in ") + content));
    }

    void cleanupTestCase()
    {
        login.reset();
        mw.reset();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    WholeVisitTest embedded(InstallSettings::Backend::Sqlite);
    WholeVisitTest central(InstallSettings::Backend::Postgres);
    const int failed = QTest::qExec(&embedded, argc, argv);
    return failed + QTest::qExec(&central, argc, argv);
}
#include "whole_visit_test.moc"
