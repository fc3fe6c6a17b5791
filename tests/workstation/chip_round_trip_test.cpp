// Every way a chip is made survives a save and a restore (a formula applied
// from the results is the whole-visit test's): the chip comes back
// in its row with its name, and the restored visit saves back to the same
// text. Each way is driven through its real controls (a click lands on the
// child under the point) on a demo installation of the embedded database.

#include "app/core/app_env.h"
#include "app/core/knowledge_page.h"
#include "app/core/loader_knowledge_loads.h"
#include "app/ui/login_frm.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/pat_info_mod_fra.h"
#include "app/ui/patient_bar.h"
#include "app/ui/pr_tab_bar.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"
#include "app/workstation/visit_actions.h"
#include "app/workstation/workstation.h"
#include "consult/ui/ai_main_frm.h"
#include "consult/ui/complaint_frm.h"
#include "consult/ui/consult_attach.h"
#include "consult/ui/disease_item_fra.h"
#include "consult/ui/sel_sym_fra.h"
#include "consult/ui/sym_option_frm.h"
#include "consult/ui/syn_frm.h"
#include "data/db/dmserver.h"
#include "data/schema/provision.h"
#include "data/text/cipher.h"
#include "rx/ui/ope_mfrm.h"
#include "rx/ui/ope_tree_frm.h"
#include "rx/ui/pre_frm.h"
#include "rx/ui/rx_attach.h"
#include "tests/app/app_fixture.h"
#include "tests/support/click_under_point.h"
#include "tests/support/provisioned_install.h"
#include "tests/support/find_part.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace hs;
using namespace hs::test;
using consult::ChipRow;

namespace {

struct ShownChip
{
    int row;
    QString classId;
    QString name;
    bool operator==(const ShownChip &) const = default;
};

QString describe(const QList<ShownChip> &chips)
{
    QStringList out;
    for (const ShownChip &c : chips)
        out << QStringLiteral("%1:%2:%3").arg(c.row).arg(c.classId, c.name);
    return out.join(QLatin1Char(' '));
}

// The chips as the doctor sees them: row, category (every symptom but a
// treatment set's is kept as "0") and the name without the list's marks.
QList<ShownChip> shownChips(const consult::SelSymModel &model)
{
    QList<ShownChip> out;
    for (int r = 0; r < consult::kChipRowCount; ++r) {
        for (const consult::SelSym &s : model.Chips(static_cast<ChipRow>(r))) {
            QString name = s.name;
            if (const qsizetype cut = name.indexOf(QLatin1Char('[')); cut >= 0)
                name = name.left(cut);
            QString classId = s.classId;
            if (r == int(ChipRow::Sym) && classId != QStringLiteral("11"))
                classId = QStringLiteral("0");
            out.append({r, classId, name.trimmed()});
        }
    }
    return out;
}

// The option once its panel has filled (a panel fills just after it shows).
TSelSymFra *shownOption(TSymOptionFrm *panel, const QString &name)
{
    TSelSymFra *o = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        o = panel ? panel->findOption(name) : nullptr;
        return o && o->isVisible();
    }, 5000);
    return shown ? o : nullptr;
}

} // namespace

class ChipRoundTripTest : public QObject
{
    Q_OBJECT

private:
    TempProgramDir dir;
    InstallSettings settings;
    RecordingSink sink;
    FixedClock clock{QDateTime::currentDateTime()};
    RecordingLauncher launcher;
    ScriptedQuestionBox question;
    std::unique_ptr<TDMServer> db;
    std::unique_ptr<Cipher> cipher;
    std::unique_ptr<LoaderKnowledgeLoads> loads;
    AppEnv env;
    DemoAccount demo;
    std::unique_ptr<TMainWinFrm> mw;
    ConsultationParts *consult = nullptr;
    RxPanels *rx = nullptr;
    QString visitNum;

    TAiMainFrm *ai() const { return consult->ai; }

    // Types a search and takes the entry with this name.
    bool pick(const QString &typed, const QString &name)
    {
        ai()->edtSearch->setFocus();
        ai()->edtSearch->clear();
        QTest::keyClicks(ai()->edtSearch, typed);
        const QList<QListWidgetItem *> hits = ai()->LstSym->findItems(name, Qt::MatchExactly);
        if (hits.isEmpty())
            return false;
        ai()->LstSym->setCurrentItem(hits.first());
        ai()->LstSym->setFocus();
        QTest::keyClick(ai()->LstSym, Qt::Key_Return);
        return true;
    }

    QStringList storedRow()
    {
        QStringList out;
        SqlStatement stmt("SELECT symIds, tcmDisease FROM tcm.his_reg_a WHERE outpatNum = :n");
        stmt.bind(QStringLiteral("n"), visitNum);
        QSqlQuery *q = db->GetDB(stmt, true);
        if (q && q->next())
            out << q->value(0).toString() << q->value(1).toString();
        if (q)
            q->finish();
        return out;
    }

    // Makes a chip the way named, through the controls a doctor uses.
    bool make(const QString &way)
    {
        if (way == u"symptom search")
            return pick(QStringLiteral("TT"), QStringLiteral("头痛"));
        if (way == u"tongue search")
            return pick(QStringLiteral("TBB"), QStringLiteral("苔薄白"));
        if (way == u"diagnosis search") {
            ai()->edtSyn->setFocus();
            QTest::keyClicks(ai()->edtSyn, QStringLiteral("GYQZ"));
            const QList<QListWidgetItem *> hits =
                ai()->LstSym->findItems(QStringLiteral("肝郁气滞证"), Qt::MatchExactly);
            if (hits.isEmpty())
                return false;
            ai()->LstSym->setCurrentItem(hits.first());
            ai()->LstSym->setFocus();
            QTest::keyClick(ai()->LstSym, Qt::Key_Return);
            return true;
        }
        if (way == u"option panel") {
            mw->ActivatePrTab(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPr5);
            mw->pnlTitClick(Part<TPanel>(*mw, "pnlTit5"));
            if (!QTest::qWaitFor([this] { return consult->options[4] != nullptr; }, 5000))
                return false;
            TSelSymFra *o = shownOption(consult->options[4], QStringLiteral("舌淡红"));
            if (!o)
                return false;
            ClickOn(o->lblName);
            return true;
        }
        if (way == u"hint row") {
            if (!pick(QStringLiteral("WH"), QStringLiteral("恶寒")))
                return false;
            TSelSymFra *o = ai()->arrlblSym[0];
            if (!o->isVisible())
                return false;
            ClickOn(o->lblName);
            return true;
        }
        if (way == u"follow-up window") {
            if (!pick(QStringLiteral("TT"), QStringLiteral("头痛")))
                return false;
            TSelSymFra *chip = ai()->ArrSelSym[0];
            if (!chip->imgAdd->isVisible())
                return false;
            ClickOn(chip->imgAdd);
            TSymOptionFrm *window = ai()->hintWindow();
            TSelSymFra *o = window ? shownOption(window, QStringLiteral("前额痛")) : nullptr;
            if (!o)
                return false;
            ClickOn(o->lblName);
            window->hide();
            return true;
        }
        if (way == u"complaint box") {
            ClickOn(ai()->pnlComplaint);
            TComplaintFrm *box = ai()->complaintFrm();
            if (!box)
                return false;
            box->edtComplaint->setPlainText(QStringLiteral("胃脘胀痛两周，嗳气频作，舌苔薄白，脉弦"));
            ClickOn(box->pnlRead);
            ClickOn(box->pnlAdd);
            return true;
        }
        if (way == u"treatment set") {
            mw->ActivatePrTab(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPr4);
            QTreeWidget *tree = rx->OpeTreeFrm->tvOpe;
            if (!QTest::qWaitFor([tree] { return tree->topLevelItemCount() > 0; }, 5000))
                return false;
            const QList<QTreeWidgetItem *> found =
                tree->findItems(QStringLiteral("感冒（风寒）"), Qt::MatchExactly | Qt::MatchRecursive);
            if (found.isEmpty())
                return false;
            tree->scrollToItem(found.first());
            const QPoint at = tree->visualItemRect(found.first()).center();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
            return rx->Ope_MFrm->ItemCount() > 0;
        }
        return false;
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
        env.loads = loads.get();
        env.programDir = dir.path();
        env.siteBase = KnowledgeSiteBase(settings.siteBase, dir.path());

        mw = std::make_unique<TMainWinFrm>(env);
        AttachWorkstation(*mw);
        mw->resize(1600, 900);
        TLoginFrm login(env, mw.get());
        login.show();
        QTRY_VERIFY(!Part<QTimer>(login, "tmr1")->isActive());
        Part<QLineEdit>(login, "edtName")->setText(demo.userId);
        Part<QLineEdit>(login, "edtPwd")->setText(demo.password);
        login.pnlLoginClick();
        QTRY_VERIFY(mw->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return mw->session().DiseaseStuc.MaxId() > 0 && !mw->session().LstAliases.empty()
                                             && !mw->session().LstHerbPrice.empty(); }, 20000));
        consult = FindConsultation(*mw);
        rx = Prescriptions(*mw);
        QVERIFY(consult && rx);
        rx->ctx.confirm = [](const QString &) { return true; };
        question.answer = true;

        // One patient received for a visit of today; every case saves into it.
        SqlStatement stmt(QStringLiteral("SELECT tel1 FROM tcm.pat WHERE shopId = :shop ORDER BY PatId"));
        stmt.bind(QStringLiteral("shop"), demo.shopId);
        QSqlQuery *q = db->GetDB(stmt, true);
        QVERIFY(q && q->next());
        const QString digits = QStringLiteral("%1").arg(q->value(0).toInt(), 4, 10, QLatin1Char('0'));
        q->finish();
        TPatientBar &bar = *Part<TPatientBar>(*mw, "pnlPatInfo");
        QTest::keyClicks(bar.edtTel, digits);
        QTRY_VERIFY(bar.ArrPatInfo[0]->isVisibleTo(bar.pnlLst));
        bar.PatInfoModFraBtnJZClick(bar.ArrPatInfo[0]);
        QVERIFY(mw->session().PatId() > 0);
        visitNum = mw->session().outpatNum();
        QVERIFY(!visitNum.isEmpty());
    }

    void init()
    {
        sink.clear();
        ai()->ClearSym();
        rx->ClearAll();
    }

    void survivesSaveAndRestore_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("row");
        QTest::newRow("symptom search") << "symptom search" << int(ChipRow::Sym);
        QTest::newRow("tongue search") << "tongue search" << int(ChipRow::Tongue);
        QTest::newRow("diagnosis search") << "diagnosis search" << int(ChipRow::Diagnosis);
        QTest::newRow("option panel") << "option panel" << int(ChipRow::Tongue);
        QTest::newRow("hint row") << "hint row" << int(ChipRow::Sym);
        QTest::newRow("follow-up window") << "follow-up window" << int(ChipRow::Sym);
        QTest::newRow("complaint box") << "complaint box" << int(ChipRow::Pulse);
        QTest::newRow("treatment set") << "treatment set" << int(ChipRow::Sym);
    }

    void survivesSaveAndRestore()
    {
        QFETCH(QString, way);
        QFETCH(int, row);
        QVERIFY2(make(way), qPrintable(sink.texts().join(QLatin1Char('|'))));
        const QList<ShownChip> made = shownChips(ai()->model());
        QVERIFY2(!ai()->model().Chips(static_cast<ChipRow>(row)).isEmpty(), qPrintable(describe(made)));
        for (const ShownChip &c : made)
            QVERIFY2(!c.name.isEmpty(), qPrintable(describe(made)));

        sink.clear();
        mw->session().RequestSave();
        QVERIFY2(sink.texts().contains(QStringLiteral("处方保存成功")), qPrintable(sink.texts().join(QLatin1Char('|'))));
        const QStringList saved = storedRow();
        QCOMPARE(saved.size(), 2);

        ai()->ClearSym();
        rx->ClearAll();
        sink.clear();
        QVERIFY(Visit(*mw)->GetItems(visitNum));
        QVERIFY2(sink.messages.isEmpty(), qPrintable(sink.texts().join(QLatin1Char('|'))));
        const QList<ShownChip> restored = shownChips(ai()->model());
        QVERIFY2(restored == made, qPrintable(describe(made) + QStringLiteral(" -> ") + describe(restored)));
        // What the doctor reads on the chips, too: never a lone comma.
        for (TSelSymFra *chip : ai()->ArrSelSym) {
            if (chip->isVisibleTo(ai()))
                QVERIFY2(!chip->lblName->text().remove(QStringLiteral("，")).trimmed().isEmpty(),
                         qPrintable(saved.first()));
        }
        sink.clear();
        mw->session().RequestSave();
        QCOMPARE(storedRow(), saved);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ChipRoundTripTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "chip_round_trip_test.moc"
