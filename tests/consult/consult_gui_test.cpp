// The consultation driven through its real widgets, offscreen, against a demo
// installation whose knowledge tables hold the knowledge folder's data.
#include "app/core/app_env.h"
#include "app/core/loader_knowledge_loads.h"
#include "patients/patient_service.h"
#include "app/ui/lit_search_box.h"
#include "app/ui/load_panel.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/patient_bar.h"
#include "app/ui/pr_tab_bar.h"
#include "app/ui/tclick_label.h"
#include <QLabel>
#include "app/ui/tpanel.h"
#include "consult/core/sym_search.h"
#include "consult/core/symptom_options.h"
#include "consult/core/tongue_look.h"
#include "consult/ui/ai_main_frm.h"
#include "consult/ui/complaint_frm.h"
#include "consult/ui/consult_attach.h"
#include "consult/ui/disease_item_fra.h"
#include "consult/ui/pre_name_frame.h"
#include "consult/ui/sel_sym_fra.h"
#include "consult/ui/sym_option_frm.h"
#include "consult/ui/syn_frm.h"
#include "consult/ui/tongue_painter.h"
#include "consult/ui/tongue_pic_frm.h"
#include "data/db/dmserver.h"
#include "data/schema/knowledge_import.h"
#include "data/schema/provision.h"
#include "data/text/cipher.h"
#include "data/text/clock.h"
#include "tests/app/app_fixture.h"
#include "tests/support/click_under_point.h"
#include "tests/support/find_part.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace hs;
using namespace hs::test;
using consult::ChipRow;


class ConsultGuiTest : public QObject
{
    Q_OBJECT

private:
    // One installation with the knowledge, shared by every case.
    TempProgramDir dir;
    InstallSettings settings;
    RecordingSink sink;
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
    RecordingLauncher launcher;
    ScriptedQuestionBox question;
    std::unique_ptr<TDMServer> db;
    std::unique_ptr<Cipher> cipher;
    std::unique_ptr<LoaderKnowledgeLoads> loads;
    AppEnv env;
    std::unique_ptr<TMainWinFrm> mw;
    ConsultationParts *parts = nullptr;

    TAiMainFrm *ai() const { return parts->ai; }

    void setPatient(const QString &gender, const QString &age = QStringLiteral("45"))
    {
        PatTileData pat;
        pat.PatId = 1;
        pat.Name = QStringLiteral("张三");
        pat.Gender = gender;
        pat.Age = age;
        mw->ShowPatient(pat, QString());
    }

    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < ai()->LstSym->count(); ++i)
            out << ai()->LstSym->item(i)->text();
        return out;
    }

    // Types into a search box and picks the entry with that name.
    bool pick(QLineEdit *box, const QString &typed, const QString &name)
    {
        box->setFocus();
        box->setText(QString());
        box->setText(typed);
        const int row = listed().indexOf(name);
        if (row < 0)
            return false;
        ai()->LstSym->setCurrentRow(row);
        ai()->LstSymDblClick();
        return true;
    }

    QStringList chipNames(ChipRow row) const
    {
        QStringList out;
        for (const consult::SelSym &s : ai()->model().Chips(row))
            out << s.name;
        return out;
    }

    QList<int> shownIds() const
    {
        QList<int> ids;
        for (TDiseaseItemFra *s : parts->syn->arrSyn) {
            if (!s->isHidden())
                ids << s->Id;
        }
        return ids;
    }

private slots:
    void initTestCase()
    {
        settings.programDir = dir.path();
        ProvisionOptions options;
        // The source tree's knowledge (beside the test program is the build's own folder).
        options.knowledgeDir = qEnvironmentVariable("HENGSU_SOURCE_DIR") + QStringLiteral("/knowledge");
        options.today = clock.today();
        QVERIFY2(qEnvironmentVariableIsSet("HENGSU_SOURCE_DIR"), "HENGSU_SOURCE_DIR is not set");
        const ProvisionResult r = provisionInstallation(settings, options);
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY2(r.knowledge.ok, qPrintable(r.knowledge.error));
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
        env.siteBase = QStringLiteral("https://site.example/");
    }

    void init()
    {
        sink.clear();
        mw = std::make_unique<TMainWinFrm>(env);
        parts = AttachConsultation(*mw);
        mw->SetSignIn({QStringLiteral("1"), QStringLiteral("仁和堂"), QStringLiteral("3"),
                       QStringLiteral("李医生")});
        mw->resize(1600, 900);
        mw->show();
        mw->setEnabled(true);
        QVERIFY2(QTest::qWaitFor([&] { return mw->session().DiseaseStuc.MaxId() > 0 && !mw->session().LstAliases.empty(); }, 10000),
            qPrintable(loads->lastError() + " | " + sink.texts().join(" | ") + " | "
                + QString::number(mw->session().DiseaseStuc.MaxId()) + " " + QString::number(mw->session().LstAliases.size())
                + " " + Part<TLoadPanel>(*mw, "pnlLoadData")->lblReBaseData->text() + " " + Part<TLoadPanel>(*mw, "pnlLoadData")->lblAI->text()));
        QVERIFY(parts && parts->ai && parts->syn);
    }

    void cleanup()
    {
        parts = nullptr;
        mw.reset();
    }

    void search_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("pinyin") << "男" << "WWZT" << QStringList{"胃脘胀痛"} << QStringList{};
        QTest::newRow("characters") << "男" << "胃脘" << QStringList{"胃脘痛", "胃脘胀痛"} << QStringList{};
        QTest::newRow("lower-case pinyin") << "女" << "aq" << QStringList{"嗳气"} << QStringList{};
        // Keys that name the terms: a short key such as "YJ" fills the list's 51
        // places with shorter names first, as the search walks the names by length.
        QTest::newRow("male sees no female-only") << "男" << "YJXQ" << QStringList{}
                                                 << QStringList{"月经先期"};
        QTest::newRow("male sees no female-only, 2") << "男" << "YJHQ" << QStringList{}
                                                    << QStringList{"月经后期"};
        QTest::newRow("female sees them") << "女" << "YJXQ" << QStringList{"月经先期"} << QStringList{};
        QTest::newRow("female sees them, 2") << "女" << "YJHQ" << QStringList{"月经后期"} << QStringList{};
        QTest::newRow("no sex: no filter") << "" << "YJXQ" << QStringList{"月经先期"} << QStringList{};
    }

    void search()
    {
        QFETCH(QString, sex);
        QFETCH(QString, typed);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        setPatient(sex);
        ai()->edtSearch->setFocus();
        ai()->edtSearch->setText(typed);
        QVERIFY(ai()->pnlSearch->isVisible());
        const QStringList names = listed();
        QVERIFY(names.size() <= consult::kSymSearchLimit);
        for (const QString &p : present)
            QVERIFY2(names.contains(p), qPrintable(p + " missing from " + names.join(",")));
        for (const QString &a : absent)
            QVERIFY2(!names.contains(a), qPrintable(a));
    }

    void diagnosisSearchMakesTypedChips()
    {
        setPatient(QStringLiteral("男"));
        ai()->edtSyn->setFocus();
        ai()->edtSyn->setText(QStringLiteral("感冒"));
        QVERIFY(listed().size() <= consult::kSynSearchLimit);
        QVERIFY(pick(ai()->edtSyn, QStringLiteral("感冒"), QStringLiteral("感冒")));
        const QList<consult::SelSym> &chips = ai()->model().Chips(ChipRow::Diagnosis);
        QCOMPARE(chips.size(), 1);
        QCOMPARE(chips[0].classId, QStringLiteral("9")); // a TCM diagnosis, not a syndrome
    }

    void pickNeedsAPatient()
    {
        Part<TPatientBar>(*mw, "pnlPatInfo")->ClearPatInfo();
        ai()->edtSearch->setFocus();
        ai()->edtSearch->setText(QStringLiteral("AQ"));
        ai()->LstSym->setCurrentRow(0);
        ai()->LstSymDblClick();
        QCOMPARE(sink.count(QStringLiteral("未选择患者")), 1);
        QCOMPARE(ai()->model().Count(), 0);
    }

    void limits()
    {
        setPatient(QStringLiteral("男"));
        for (int i = 0; i < 30; ++i)
            ai()->AddSelSym(QStringLiteral("0"), QString::number(2000 + i), QStringLiteral("症%1").arg(i));
        pick(ai()->edtSearch, QStringLiteral("AQ"), QStringLiteral("嗳气")); // refused: the row is full
        QCOMPARE(sink.count(QStringLiteral("症状数量不能超过30个")), 1);
        QCOMPARE(ai()->model().Chips(ChipRow::Sym).size(), 30);
        for (int i = 0; i < 5; ++i)
            ai()->AddSelSym(QStringLiteral("10"), QString::number(3000 + i), QStringLiteral("证%1").arg(i));
        pick(ai()->edtSyn, QStringLiteral("感冒"), QStringLiteral("感冒"));
        QCOMPARE(sink.count(QStringLiteral("中医诊断或证候数量不能超过5个")), 1);
        // Every chip sits in its row's panel and the row grew to hold them.
        TSelSymFra *last = ai()->ArrSelSym.last();
        QVERIFY(last->isVisibleTo(ai()));
        QVERIFY(ai()->gbSym->height() >= last->y() + last->height());
    }

    void optionOfTheOtherSexAndMutualExclusion()
    {
        setPatient(QStringLiteral("男"));
        mw->pnlTitClick(Part<TPanel>(*mw, "pnlTit7"));
        TSymOptionFrm *panel = parts->options[6];
        QVERIFY(panel);
        TSelSymFra *early = panel->findOption(QStringLiteral("月经先期"));
        QVERIFY(early);
        ai()->AddSelSym_1(early);
        QCOMPARE(sink.count(QStringLiteral("性别与症状矛盾")), 1);
        QCOMPARE(ai()->model().Count(), 0);

        setPatient(QStringLiteral("女"));
        QVERIFY(pick(ai()->edtSearch, QStringLiteral("YJXQ"), QStringLiteral("月经先期")));
        QCOMPARE(early->shape(), TSelSymFra::kSelected); // the option follows its chip
        // Excluded from the search, from the option panel and from the hint row.
        QVERIFY(pick(ai()->edtSearch, QStringLiteral("YJHQ"), QStringLiteral("月经后期")));
        TSelSymFra *late = panel->findOption(QStringLiteral("月经后期"));
        QVERIFY(late);
        ai()->AddSelSym_1(late);
        TSelSymFra *hint = ai()->arrlblSym[0];
        hint->sym = {};
        hint->sym.id = QStringLiteral("385");
        hint->sym.classId = QStringLiteral("0");
        hint->sym.gender = QStringLiteral("2");
        ai()->AddSelSym_1(hint);
        QCOMPARE(chipNames(ChipRow::Sym), QStringList{QStringLiteral("月经先期")});
        // The same symptom from the panel again toggles it off; never two chips.
        ai()->AddSelSym_1(early);
        QCOMPARE(ai()->model().Count(), 0);
        QCOMPARE(early->shape(), TSelSymFra::kMain);
    }

    // An option is one button: a click on its text or its edge toggles it once.
    void optionToggledOnceWhereverTheClickLands_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("option");
        QTest::newRow("hint row") << "hint row" << "";
        QTest::newRow("follow-up window") << "follow-up window" << "前额痛";
    }

    void optionToggledOnceWhereverTheClickLands()
    {
        QFETCH(QString, source);
        QFETCH(QString, option);
        setPatient(QStringLiteral("男"));
        TSelSymFra *o = nullptr;
        if (source == u"option panel") {
            mw->ActivatePrTab(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPr5);
            mw->pnlTitClick(Part<TPanel>(*mw, "pnlTit5"));
            QVERIFY(parts->options[4]);
            QTRY_VERIFY((o = parts->options[4]->findOption(option)) && o->isVisible());
        } else if (source == u"hint row") {
            QVERIFY(pick(ai()->edtSearch, QStringLiteral("WH"), QStringLiteral("恶寒")));
            o = ai()->arrlblSym[0];
        } else {
            QVERIFY(pick(ai()->edtSearch, QStringLiteral("TT"), QStringLiteral("头痛")));
            TSelSymFra *chip = ai()->ArrSelSym[0];
            QVERIFY(chip->imgAdd->isVisible());
            QCOMPARE(ClickOn(chip->imgAdd), chip->imgAdd);
            QVERIFY(ai()->hintWindow() && ai()->hintWindow()->isVisible());
            o = ai()->hintWindow()->findOption(option);
        }
        QVERIFY(o && o->isVisible());
        const int before = ai()->model().Count();
        QCOMPARE(ClickOn(o->lblName), o->lblName); // the text is what the pointer hits
        QCOMPARE(ai()->model().Count(), before + 1);
        QVERIFY(ai()->model().IsSelected(o->sym.classId, o->sym.id));
        ClickOn(o->lblName);
        QCOMPARE(ai()->model().Count(), before);
        // Near the edge, outside the text, the same.
        QWidget *w = o->window();
        QCOMPARE(ClickUnderPoint(w, o->mapTo(w, QPoint(3, o->height() / 2))), o);
        QCOMPARE(ai()->model().Count(), before + 1);
        if (ai()->hintWindow())
            ai()->hintWindow()->hide();
    }

    // The hint row stays right under the symptom box whatever moves the box.
    void hintRowFollowsTheSymptomBox()
    {
        setPatient(QStringLiteral("男"));
        QVERIFY(pick(ai()->edtSearch, QStringLiteral("WH"), QStringLiteral("恶寒")));
        QVERIFY(ai()->pnlHint->isVisible());
        const auto under = [this] {
            return ai()->edtSearch->mapTo(ai(), QPoint(0, ai()->edtSearch->height())).y() + 5;
        };
        QCOMPARE(ai()->pnlHint->y(), under());
        const int before = under();
        for (int i = 0; i < 12; ++i)
            ai()->AddSelSym(QStringLiteral("0"), QString::number(2000 + i), QStringLiteral("症状%1").arg(i));
        QTRY_VERIFY(under() != before);
        QTRY_COMPARE(ai()->pnlHint->y(), under());
        mw->resize(1100, 900);
        QTRY_COMPARE(ai()->pnlHint->y(), under());
        QVERIFY(ai()->pnlHint->isVisible());
    }

    void diagnosisPickKeepsTheFocusInTheBox()
    {
        mw->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mw.get()));
        setPatient(QStringLiteral("男"));
        ClickOn(ai()->edtSyn);
        QTest::keyClicks(ai()->edtSyn, QStringLiteral("GYQZ"));
        QVERIFY(ai()->pnlSearch->isVisible());
        QTest::keyClick(ai()->edtSyn, Qt::Key_Down);
        QVERIFY(ai()->LstSym->hasFocus());
        QTest::keyClick(ai()->LstSym, Qt::Key_Return);
        QCOMPARE(ai()->model().Chips(ChipRow::Diagnosis).size(), 1);
        QVERIFY(!ai()->pnlSearch->isVisible());
        QVERIFY(ai()->edtSyn->hasFocus());
    }

    void literatureListClosesWhenTheDoctorMovesOn()
    {
        mw->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mw.get()));
        setPatient(QStringLiteral("男"));
        TLitSearchBox *lit = Part<TLitSearchBox>(*mw, "pnlSBox");
        ClickOn(lit->edtS);
        QTest::keyClicks(lit->edtS, QStringLiteral("GZ"));
        QVERIFY(lit->pnlS1->isVisible());
        ClickOn(ai()->edtSearch); // on to another box
        QVERIFY(ai()->edtSearch->hasFocus());
        QVERIFY(!lit->pnlS1->isVisible());
        ClickOn(lit->edtS);
        QTest::keyClick(lit->edtS, Qt::Key_T);
        QVERIFY(lit->pnlS1->isVisible());
        question.answer = true; // should clearing ask first
        ClickOn(Part<TClickLabel>(*mw, "imgBtnClear")); // 清空
        QVERIFY(!lit->pnlS1->isVisible());
        // A search that finds nothing shows no empty list.
        ClickOn(lit->edtS);
        QTest::keyClicks(lit->edtS, QStringLiteral("GZ"));
        QVERIFY(lit->pnlS1->isVisible());
        QTest::keyClicks(lit->edtS, QStringLiteral("QQQQQQ"));
        QVERIFY(!lit->pnlS1->isVisible());
    }

    void deletingClosesTheGapAndDiagnosisDeletionRunsNothing()
    {
        setPatient(QStringLiteral("男"));
        QVERIFY(pick(ai()->edtSearch, QStringLiteral("AQ"), QStringLiteral("嗳气")));
        QVERIFY(pick(ai()->edtSearch, QStringLiteral("KK"), QStringLiteral("口苦")));
        QVERIFY(pick(ai()->edtSearch, QStringLiteral("XT"), QStringLiteral("胁痛")));
        QCOMPARE(ai()->ArrSelSym[0]->lblName->text(), QStringLiteral(" 嗳气，"));
        QVERIFY(!ai()->ArrSelSym[2]->lblName->text().contains(QStringLiteral("，")));
        QSignalSpy runs(ai(), &TAiMainFrm::resultsShown);
        ai()->N2Click(ai()->ArrSelSym[0]);
        QCOMPARE(runs.count(), 1);
        QCOMPARE(chipNames(ChipRow::Sym), (QStringList{"口苦", "胁痛"}));
        QCOMPARE(ai()->ArrSelSym[0]->pos(), QPoint(5, 10));
        QVERIFY(ai()->ArrSelSym[2]->isHidden());
        QVERIFY(pick(ai()->edtSyn, QStringLiteral("GYQZ"), QStringLiteral("肝郁气滞证")));
        runs.clear();
        ai()->N2Click(ai()->ArrDiagnosis[0]);
        QCOMPARE(runs.count(), 0);
        QCOMPARE(ai()->model().Chips(ChipRow::Diagnosis).size(), 0);
    }

    void mainSymptomNarrowsAndFallsBack()
    {
        setPatient(QStringLiteral("男"));
        for (auto [typed, name] : {std::pair{"WWT", "胃脘痛"}, {"AQ", "嗳气"}, {"TBB", "苔薄白"},
                 {"MX", "脉弦"}, {"XT", "胁痛"}})
            QVERIFY2(pick(ai()->edtSearch, QString::fromUtf8(typed), QString::fromUtf8(name)), name);
        const QList<int> unrestricted = shownIds();
        QVERIFY(!unrestricted.isEmpty());
        QVERIFY(unrestricted.size() <= 4);
        auto cardinalHolds = [&](int id, const QString &code) {
            for (const TDisease &d : mw->session().DiseaseStuc.DiseaseStuc()) {
                if (d.Id == id)
                    return QString::fromStdString(d.CardinalSymptom).contains(code);
            }
            return false;
        };
        ai()->lblAIClick(ai()->ArrSelSym[0]); // 胃脘痛 as the main symptom
        QCOMPARE(ai()->GetPrimaryId(), QStringLiteral("139"));
        QCOMPARE(ai()->ArrSelSym[0]->shape(), TSelSymFra::kMain);
        const QList<int> narrowed = shownIds();
        QVERIFY(!narrowed.isEmpty());
        for (int id : narrowed)
            QVERIFY2(cardinalHolds(id, QStringLiteral("00139")), qPrintable(QString::number(id)));
        // Herb groups of the main symptom: at most one type 8 ("推荐"), in all at most five.
        const int groups = parts->syn->shownGroups();
        QVERIFY(groups >= 1 && groups <= 5);
        int recommended = 0;
        for (TPreNameFrame *row : parts->syn->ArrPre) {
            if (!row->isHidden() && row->group.hint == QStringLiteral("推荐"))
                ++recommended;
        }
        QVERIFY(recommended <= 1);
        QSignalSpy formula(parts->syn, &TSynFrm::groupFormulaClicked);
        emit parts->syn->ArrPre[0]->nameClicked(parts->syn->ArrPre[0]);
        QCOMPARE(formula.count(), 1);
        QVERIFY(!formula.first().first().value<consult::FormulaOpen>().herIds.isEmpty());

        // A main symptom that no cardinal rule holds gives the unrestricted result.
        int fallback = -1;
        for (int i = 1; i < 5 && fallback < 0; ++i) {
            const QString code = ai()->model().Chips(ChipRow::Sym).value(i).id.rightJustified(5, '0');
            bool anywhere = false;
            for (const TDisease &d : mw->session().DiseaseStuc.DiseaseStuc())
                anywhere = anywhere || QString::fromStdString(d.CardinalSymptom).contains(code);
            if (!anywhere && i < ai()->model().Chips(ChipRow::Sym).size())
                fallback = i;
        }
        if (fallback > 0) {
            ai()->lblAIClick(ai()->ArrSelSym[fallback]);
            QCOMPARE(shownIds(), unrestricted);
        }
        ai()->lblAIClick(ai()->ArrSelSym[fallback > 0 ? fallback : 0]); // off again
        QCOMPARE(ai()->GetPrimaryId(), QString());
        QCOMPARE(shownIds(), unrestricted);
    }

    void resultsEqualTheAdminDiagnose()
    {
        setPatient(QStringLiteral("男"), QStringLiteral("45岁"));
        const QStringList names{"胃脘胀痛", "嗳气", "口苦", "胁痛", "苔薄白", "脉弦"};
        const QStringList typed{"WWZT", "AQ", "口苦", "XT", "TBB", "MX"};
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(pick(ai()->edtSearch, typed[i], names[i]));
        QProcess admin;
        admin.start(QStringLiteral(HS_ADMIN_PROGRAM),
            {QStringLiteral("diagnose"), QStringLiteral("--dir"), dir.path(), QStringLiteral("--sex"),
                QStringLiteral("男"), QStringLiteral("--age"), QStringLiteral("45"),
                names.join(QStringLiteral("，"))});
        QVERIFY(admin.waitForFinished(60000));
        QCOMPARE(admin.exitCode(), 0);
        const QString out = QString::fromUtf8(admin.readAllStandardOutput());
        static const QRegularExpression line(QStringLiteral("^\\d+\\. \\[(\\d+)\\] .*得分 (\\d+)"),
            QRegularExpression::MultilineOption);
        QList<int> ids;
        QList<int> scores;
        for (auto it = line.globalMatch(out); it.hasNext();) {
            const auto m = it.next();
            ids << m.captured(1).toInt();
            scores << qMin(100, m.captured(2).toInt());
        }
        QVERIFY2(!ids.isEmpty(), qPrintable(out));
        QCOMPARE(shownIds(), ids);
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(parts->syn->arrSyn[i]->score, scores[i]);
        QVERIFY(out.contains(QStringLiteral("编码：") + ai()->SymIdsPre));
    }

    void autoRunSwitch()
    {
        setPatient(QStringLiteral("男"));
        parts->syn->chkAutoAI->setChecked(false);
        QSignalSpy runs(ai(), &TAiMainFrm::resultsShown);
        QVERIFY(pick(ai()->edtSearch, QStringLiteral("AQ"), QStringLiteral("嗳气")));
        QVERIFY(pick(ai()->edtSearch, QStringLiteral("KK"), QStringLiteral("口苦")));
        QCOMPARE(runs.count(), 0);
        parts->syn->chkAutoAI->setChecked(true);
        QCOMPARE(runs.count(), 1);
    }

    void complaintBox()
    {
        setPatient(QStringLiteral("女"));
        ai()->pnlComplaintClick();
        TComplaintFrm *box = ai()->complaintFrm();
        QVERIFY(box);
        box->edtComplaint->setPlainText(
            QStringLiteral("胃脘胀痛两周，嗳气频作，遇恼怒加重，口不渴，舌苔薄白，脉弦"));
        box->pnlReadClick();
        QVERIFY(box->lstFound->count() >= 4);
        QVERIFY(box->lblUnplaced->text().contains(QStringLiteral("两周")));
        box->pnlAddClick();
        const QStringList syms = chipNames(ChipRow::Sym);
        QVERIFY(syms.contains(QStringLiteral("胃脘胀痛")));
        QVERIFY(syms.contains(QStringLiteral("嗳气")));
        QVERIFY(!syms.contains(QStringLiteral("口渴")));
        QCOMPARE(chipNames(ChipRow::Tongue), QStringList{QStringLiteral("苔薄白")});
        QCOMPARE(chipNames(ChipRow::Pulse), QStringList{QStringLiteral("脉弦")});
        QVERIFY(parts->syn->shownSyndromes() > 0);
    }

    // What the text denies stands beside what it found, and a chip it denies
    // is offered for removal.
    void complaintBoxShowsDenialsAndRemovesADeniedChip()
    {
        setPatient(QStringLiteral("男"));
        QVERIFY(pick(ai()->edtSearch, QStringLiteral("FR"), QStringLiteral("发热")));
        ClickOn(ai()->pnlComplaint);
        TComplaintFrm *box = ai()->complaintFrm();
        QVERIFY(box && box->isVisible());
        box->edtComplaint->setPlainText(QStringLiteral("恶寒三天，不发热，头痛，无汗出"));
        ClickOn(box->pnlRead);
        QStringList rows;
        for (int i = 0; i < box->lstFound->count(); ++i)
            rows << box->lstFound->item(i)->text();
        const QString all = rows.join(QLatin1Char('|'));
        QVERIFY2(all.contains(QStringLiteral("症状：恶寒")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("否认症状：发热")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("移除已选的【发热】")), qPrintable(all));
        QListWidgetItem *denied = box->lstFound->findItems(QStringLiteral("否认症状：发热"), Qt::MatchStartsWith).value(0);
        QVERIFY(denied && (denied->flags() & Qt::ItemIsUserCheckable));
        QCOMPARE(denied->checkState(), Qt::Checked);
        ClickOn(box->pnlAdd);
        const QStringList syms = chipNames(ChipRow::Sym);
        QVERIFY2(!syms.contains(QStringLiteral("发热")), qPrintable(syms.join(",")));
        QVERIFY(syms.contains(QStringLiteral("恶寒")));
        QVERIFY(syms.contains(QStringLiteral("头痛")));
        // Unticked, the chip stays.
        ai()->ClearSym();
        QVERIFY(pick(ai()->edtSearch, QStringLiteral("FR"), QStringLiteral("发热")));
        ClickOn(ai()->pnlComplaint);
        ClickOn(box->pnlRead);
        denied = box->lstFound->findItems(QStringLiteral("否认症状：发热"), Qt::MatchStartsWith).value(0);
        QVERIFY(denied);
        denied->setCheckState(Qt::Unchecked);
        ClickOn(box->pnlAdd);
        QVERIFY(chipNames(ChipRow::Sym).contains(QStringLiteral("发热")));
    }

    void tonguePictures()
    {
        const consult::TonguePictureRun run = consult::WriteTonguePictures(
            dir.path(), {QStringLiteral("苔黄腻"), QStringLiteral("../x")});
        QCOMPARE(run.written.size(), 1);
        QCOMPARE(run.failed.size(), 1);
        mw->pnlTitClick(Part<TPanel>(*mw, "pnlTit5"));
        TSymOptionFrm *panel = parts->options[4];
        QVERIFY(panel);
        TSelSymFra *yellow = panel->findOption(QStringLiteral("苔黄腻"));
        QVERIFY(yellow);
        QVERIFY(!yellow->imgHelp->isHidden());
        ai()->ShowTonguePicture(yellow);
        QVERIFY(!ai()->tonguePicFrm()->imgTongue->isHidden());
        TSelSymFra *other = panel->findOption(QStringLiteral("苔薄白"));
        QVERIFY(other);
        ai()->ShowTonguePicture(other);
        QVERIFY(ai()->tonguePicFrm()->imgTongue->isHidden());
        QCOMPARE(ai()->tonguePicFrm()->lblNote->text(), QStringLiteral("暂无【苔薄白】的舌象图片"));
    }

    // Every tongue option of the panel has a picture (not only those marked
    // before), and no two look alike once their captions are cut off.
    void everyTongueOptionHasAPictureOfItsOwn()
    {
        const consult::OptionRows rows = consult::LoadTonguePictureOptions(*db, *cipher);
        QVERIFY(rows.ok);
        mw->ActivatePrTab(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPr5);
        mw->pnlTitClick(Part<TPanel>(*mw, "pnlTit5"));
        TSymOptionFrm *panel = parts->options[4];
        QVERIFY(panel);
        QTRY_VERIFY(panel->findOption(QStringLiteral("舌淡红")));
        int tongueOptions = 0;
        for (TSelSymFra *o : panel->ArrSelSym) {
            if (o->isHidden() || o->sym.classId != QStringLiteral("5"))
                continue;
            ++tongueOptions;
            QVERIFY2(!o->imgHelp->isHidden(), qPrintable(o->sym.name));
        }
        QCOMPARE(rows.rows.size(), tongueOptions);
        QVERIFY(tongueOptions > 29);
        QList<QImage> pictures;
        QStringList names;
        for (const consult::OptionRow &r : rows.rows) {
            const QImage full = consult::DrawTonguePicture(consult::ReadTongueLook(r.name));
            pictures << full.copy(0, 0, full.width(), full.height() * 84 / 100);
            names << r.name;
        }
        // Told apart at a glance: a visible share of the picture differs clearly,
        // not just the grain of the coating.
        const auto clearlyDifferent = [](const QImage &a, const QImage &b) {
            qsizetype differing = 0;
            for (int y = 0; y < a.height(); y += 2) {
                for (int x = 0; x < a.width(); x += 2) {
                    const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                    if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 48)
                        ++differing;
                }
            }
            return differing * 4 * 1000 > qsizetype(a.width()) * a.height() * 3; // over 0.3 % of the picture
        };
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            for (qsizetype j = i + 1; j < pictures.size(); ++j)
                QVERIFY2(clearlyDifferent(pictures[i], pictures[j]), qPrintable(names[i] + QStringLiteral(" / ") + names[j]));
        }
    }

    void visitClearedEmptiesEverything()
    {
        setPatient(QStringLiteral("男"));
        QVERIFY(pick(ai()->edtSearch, QStringLiteral("WWT"), QStringLiteral("胃脘痛")));
        QVERIFY(pick(ai()->edtSearch, QStringLiteral("AQ"), QStringLiteral("嗳气")));
        QVERIFY(parts->syn->shownSyndromes() > 0);
        mw->imgBtnClearClick();
        QCOMPARE(ai()->model().Count(), 0);
        QCOMPARE(parts->syn->shownSyndromes(), 0);
    }
};

QTEST_MAIN(ConsultGuiTest)
#include "consult_gui_test.moc"
