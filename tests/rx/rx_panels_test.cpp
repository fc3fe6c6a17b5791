// The prescription panels in the main window, offscreen: a syndrome's formula
// opened as the result pane opens it, adjusted, applied to both editors and
// the treatment order; the safety badges and the one confirmation.
#include "app/ui/lit_search_box.h"
#include "app/ui/load_panel.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/patient_bar.h"
#include "app/ui/pr_tab_bar.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"
#include "data/db/set_ini.h"
#include "data/text/cipher.h"
#include "rx/ui/cf_frm.h"
#include "rx/ui/herb_mod_fra.h"
#include "rx/ui/ope_mfrm.h"
#include "rx/ui/ope_tree_frm.h"
#include "rx/ui/pre_frames.h"
#include "rx/ui/pre_frm.h"
#include "rx/ui/pre_mfrm.h"
#include "rx/ui/rx_attach.h"
#include "tests/app/app_fixture.h"
#include "tests/rx/rx_fixture.h"
#include "tests/support/click_under_point.h"
#include "tests/support/find_part.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace hs;
using namespace hs::test;

class RxPanelsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<TMainWinFrm> mw;
    RxPanels *rx = nullptr;
    QStringList confirmations;

    bool execOn(const QString &file, const QStringList &sql)
    {
        const QString name = QStringLiteral("rxtest_") + file;
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(fx->dir.dbDir() + QLatin1Char('/') + file);
            ok = db.open();
            for (const QString &s : sql) {
                QSqlQuery q(db);
                if (!q.exec(s)) {
                    qWarning() << q.lastError().text() << s;
                    ok = false;
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    // A click where a mouse would land: on the child under the control's centre.
    static void clickAt(QWidget *control)
    {
        QWidget *top = control->window();
        const QPoint inTop = control->mapTo(top, control->rect().center());
        QWidget *target = top->childAt(inTop);
        QVERIFY2(target, "nothing under the point");
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(top, inTop));
    }

    // Runs `answer` on the confirmation box once it is open (the box is modal).
    void onSafetyBox(std::function<void(QMessageBox *)> answer)
    {
        auto *poll = new QTimer(this);
        poll->setInterval(10);
        connect(poll, &QTimer::timeout, this, [poll, answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll->stop();
            poll->deleteLater();
            answer(box);
        });
        poll->start();
    }

private slots:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        QVERIFY2(fx->isValid(), qPrintable(fx->error()));
        QVERIFY(execOn(QStringLiteral("ai_tcm.db"),
                       {QStringLiteral("INSERT INTO pre_adjust (synId, Type, symid, symName, herIds, "
                                       "preId, preName, delHerb) VALUES "
                                       "(1, 0, '211', '便秘', '10,白芍,10,g', '0', '', ''), "
                                       "(1, 0, '300', '口渴', '1,麻黄,3,g', '0', '', '')")}));
        QVERIFY(execOn(QStringLiteral("loc.db"),
                       {QStringLiteral("INSERT INTO symptom_acu (synId, symid, acuId, acuName) VALUES "
                                       "(1, 203, '3001', '足三里'), (1, 203, '3003', '内关')")}));
        TAliease sym;
        sym.types = "1";
        sym.id = "211";
        sym.name = "便秘";
        sym.stdTag = "1";
        fx->loads.aliases = {sym};
        mw = std::make_unique<TMainWinFrm>(fx->env);
        rx = AttachPrescriptions(*mw);
        mw->SetSignIn({QStringLiteral("7"), QStringLiteral("仁和堂"), QStringLiteral("3"),
                       QStringLiteral("李医生")});
        mw->resize(1600, 900);
        mw->show();
        mw->setEnabled(true); // as after signing in
        QVERIFY(QTest::qWaitFor([&] { return fx->loads.calls[2] > 0; }));
        mw->session().LstHerbPrice = rx::test::DemoCatalogue();
        Part<TPatientBar>(*mw, "pnlPatInfo")->edtAge->setText(QStringLiteral("40"));
        Part<TPatientBar>(*mw, "pnlPatInfo")->edtGender->setText(QStringLiteral("男"));
        confirmations.clear();
        rx->ctx.confirm = [this](const QString &text) {
            confirmations.append(text);
            return true;
        };
        rx->SetVisitSymptoms([] {
            rx::VisitSymptoms v;
            v.symptoms = {{QStringLiteral("211"), QStringLiteral("便秘")},
                          {QStringLiteral("203"), QStringLiteral("胃痛")}};
            v.primaryId = QStringLiteral("203");
            return v;
        });
    }

    void cleanup()
    {
        mw.reset();
        fx.reset();
    }

    void patentGridKeepsItsColumnWidths()
    {
        // Widths from the settings file apply; closing keeps the ones in use.
        mw.reset();
        QVERIFY(SetIni(fx->env.dbDir()).write(QStringLiteral("COLW"), QStringLiteral("fmuCol"),
                                              QStringLiteral("30,200,90")));
        mw = std::make_unique<TMainWinFrm>(fx->env);
        rx = AttachPrescriptions(*mw);
        QCOMPARE(rx->CFFrm->sgFmu->columnWidth(1), 200);
        QCOMPARE(rx->CFFrm->sgFmu->columnWidth(3), 76);
        rx->CFFrm->sgFmu->setColumnWidth(1, 150);
        mw->close();
        QVERIFY(SetIni(fx->env.dbDir()).colWidths(QStringLiteral("fmuCol"))
                    .startsWith(QStringLiteral("30,150,90,76,")));
    }

    void formulaAppliedToBothEditorsAndTheOrder()
    {
        QSignalSpy applied(rx->PreFrm, &TPreFrm::syndromeApplied);
        FormulaOpen o;
        o.synId = QStringLiteral("1");
        o.synName = QStringLiteral("寒凝血瘀证(虚寒)");
        o.fromType = 0;
        o.preName = QStringLiteral("温经汤（金匮要略）");
        o.preSubName = QStringLiteral("四物汤");
        o.gHerbIds = QStringLiteral("304,甘草,6,g|11,当归,6,g");
        o.gHerbIdsSub = QStringLiteral("10,白芍,10,g|2,桂枝,9,g");
        o.primaryId = QStringLiteral("203");
        rx->PreFrm->OpenFormula(o);
        TPreFrm *p = rx->PreFrm;
        QTRY_VERIFY(Part<TPreHerFra>(*p, "ArrHer1")->isVisible());
        // Only the adjustment the visit's symptoms justify is listed.
        QVERIFY(Part<TPreAdjustFra>(*p, "ArrHerbAdjust0")->isVisible());
        QVERIFY(!Part<TPreAdjustFra>(*p, "ArrHerbAdjust1")->isVisible());
        QCOMPARE(Part<QTabWidget>(*p, "pgPR")->tabText(0), QStringLiteral("温经汤(2味/12克)"));
        QVERIFY(p->acuShown());

        QTest::mouseClick(Part<TPreAdjustFra>(*p, "ArrHerbAdjust0")->pnlAdd, Qt::LeftButton);
        QCOMPARE(Part<QTabWidget>(*p, "pgPR")->tabText(0), QStringLiteral("温经汤(3味/22克)"));
        QTest::mouseClick(Part<TPreAdjustFra>(*p, "ArrHerbAdjust0")->pnlAdd, Qt::LeftButton);
        QCOMPARE(Part<QTabWidget>(*p, "pgPR")->tabText(0), QStringLiteral("温经汤(2味/12克)"));
        QTest::mouseClick(Part<TPreAdjustFra>(*p, "ArrHerbAdjust0")->pnlAdd, Qt::LeftButton);
        Part<QComboBox>(*p, "cbbDay")->setCurrentText(QStringLiteral("5"));
        QTest::mouseClick(Part<TPanel>(*p, "pnlSave"), Qt::LeftButton);

        QVERIFY(!p->isVisible());
        // 0.15 x 6 + 1.20 x 6 + 0.35 x 10 = 11.6 a dose, 5 doses.
        QCOMPARE(rx->Pre_mfrm1->edtFee->text(), QStringLiteral("58"));
        QCOMPARE(rx->Pre_mfrm1->Fee().Fen(), 5800);
        // Formula 2 is shown, with formula 1's dose count while its own is 0.
        QVERIFY(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPr2->isVisibleTo(Part<TPrTabBar>(*mw, "pnlPrBar")));
        QCOMPARE(rx->Pre_mfrm2->GetSQL1(QStringLiteral("2")).left(26),
                 QStringLiteral("2|10,10,0.35|2,9,0.04|5,口服"));
        QCOMPARE(rx->Pre_mfrm2->Fee().Fen(), 1930);
        QCOMPARE(rx->Ope_MFrm->GetSQL1(QStringLiteral("4")), QStringLiteral("4|3001,1,12.36|3003,1,5.00|"));
        QCOMPARE(rx->Ope_MFrm->lblPrice->text(), QStringLiteral("17"));
        QCOMPARE(rx->Ope_MFrm->Fee().Fen(), 1736);
        QCOMPARE(applied.count(), 1);
        QCOMPARE(applied.at(0).at(1).toString(), QStringLiteral("寒凝血瘀证"));
        QCOMPARE(Part<TPrTabBar>(*mw, "pnlPrBar")->ActivePrTab(), 1);
        // Closing left nothing of this visit behind.
        QCOMPARE(p->openedSynId(), QStringLiteral("0"));
        QVERIFY(p->openedPrimaryId().isEmpty());
        QVERIFY(p->model().points.isEmpty());
        QVERIFY(confirmations.isEmpty()); // nothing to confirm in these herbs
    }

    void pairIsMarkedOnTheLineAndConfirmedOnce()
    {
        rx->Pre_mfrm1->SetHerbPre(QStringLiteral("304,甘草,6,g|94,甘遂,1,g"), QStringLiteral("1"));
        THerbModFra *line = rx->Pre_mfrm1->arrHerb[0];
        QVERIFY(line->lblWarn->isVisibleTo(line));
        QVERIFY(line->lblWarn->toolTip().contains(QStringLiteral("甘遂")));
        QVERIFY(rx->ConfirmSafety());
        QVERIFY(rx->ConfirmSafety());
        QCOMPARE(confirmations.size(), 1);
        // "返回修改" keeps the doctor on the prescription.
        rx->ctx.gate.Reset();
        rx->ctx.confirm = [](const QString &) { return false; };
        QVERIFY(!rx->ConfirmSafety());
        // Deleting a line takes its cost away at once.
        rx->Pre_mfrm1->cbbDay->setCurrentText(QStringLiteral("3"));
        const qint64 before = rx->Pre_mfrm1->Fee().Fen();
        emit line->imgDel->clicked();
        QVERIFY(rx->Pre_mfrm1->Fee().Fen() < before);
        QCOMPARE(rx->Pre_mfrm1->edtFee->text(), rx->Pre_mfrm1->Fee().YuanText());
    }

    // Typing a dose: the keys all reach the box, the warning shows on the line
    // and in the header at once, and the box speaks once when it is left.
    void heavyDoseWarnedOnTheLineAndOnceWhenLeft()
    {
        mw->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mw.get()));
        mw->ActivatePrTab(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPR1);
        TPre_mfrm *ed = rx->Pre_mfrm1;
        ed->SetHerbPre(QStringLiteral("1,麻黄,6,g|2,桂枝,9,g"), QStringLiteral("1"));
        THerbModFra *line = ed->arrHerb[0];
        fx->sink.clear();
        QWidget *hit = ClickOn(line->edtDosage);
        QVERIFY2(hit == line->edtDosage, qPrintable(hit->objectName() + QLatin1Char(' ') + hit->metaObject()->className()));
        QVERIFY(line->edtDosage->hasFocus());
        line->edtDosage->selectAll();
        QTest::keyClicks(line->edtDosage, QStringLiteral("100"));
        QCOMPARE(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPR1->caption(), QStringLiteral("处方(2味/109g)"));
        QTest::keyClicks(line->edtDosage, QStringLiteral("999"));
        QCOMPARE(line->edtDosage->text(), QStringLiteral("100999"));
        QCOMPARE(fx->sink.messages.size(), 0);
        QVERIFY(line->lblWarn->isVisibleTo(line));
        QVERIFY(line->lblWarn->toolTip().contains(QStringLiteral("注意麻黄使用剂量")));
        QTest::keyClick(line->edtDosage, Qt::Key_Tab); // the box is left
        QVERIFY(!line->edtDosage->hasFocus());
        QCOMPARE(fx->sink.count(QStringLiteral("注意麻黄使用剂量")), 1);
        ClickOn(line->edtDosage);
        QTest::keyClick(line->edtDosage, Qt::Key_Tab); // left again without a change: said already
        QCOMPARE(fx->sink.count(QStringLiteral("注意麻黄使用剂量")), 1);
        // A usual dose takes the mark away.
        ClickOn(line->edtDosage);
        line->edtDosage->selectAll();
        QTest::keyClicks(line->edtDosage, QStringLiteral("6"));
        QVERIFY(!line->lblWarn->isVisibleTo(line));
    }

    // A minus sign never reaches a dose, so the amount never drops by a line.
    void negativeDoseRefusedInTheEditor()
    {
        mw->ActivatePrTab(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPR1);
        TPre_mfrm *ed = rx->Pre_mfrm1;
        ed->SetHerbPre(QStringLiteral("10,白芍,10,g|11,当归,10,g"), QStringLiteral("1"));
        ed->cbbDay->setCurrentText(QStringLiteral("3"));
        const qint64 before = ed->Fee().Fen();
        THerbModFra *line = ed->arrHerb[1];
        ClickOn(line->edtDosage);
        line->edtDosage->selectAll();
        QTest::keyClicks(line->edtDosage, QStringLiteral("-5"));
        QCOMPARE(line->edtDosage->text(), QStringLiteral("5"));
        QVERIFY(ed->Fee().Fen() > 0);
        QVERIFY(ed->Fee().Fen() < before);
        QCOMPARE(ed->ChkDosage(), QString());
        line->edtDosage->selectAll();
        QTest::sendKeyEvent(QTest::Click, line->edtDosage, Qt::Key_unknown, QStringLiteral("－"), Qt::NoModifier);
        QTest::keyClicks(line->edtDosage, QStringLiteral("8"));
        QCOMPARE(line->edtDosage->text(), QStringLiteral("8"));
    }

    // One wording in the editor and the formula panel; a restored remark shows whole.
    void usageWordsAgreeAndShowWhole()
    {
        mw->ActivatePrTab(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPR1);
        TPre_mfrm *ed = rx->Pre_mfrm1;
        QCOMPARE(ed->cbbFQ->currentText(), Part<QComboBox>(*rx->PreFrm, "cbbFQ")->currentText());
        QVERIFY(!ed->cbbFQ->currentText().contains(QStringLiteral("两次")));
        ed->SetHerbRcd(QStringLiteral("1|1,6,0.06|3,口服,每日1剂，水煎400ml，分2次服,饭后温服,不代煎"));
        QCOMPARE(ed->cbbRemark->currentText(), QStringLiteral("饭后温服"));
        QLineEdit *remark = ed->cbbRemark->lineEdit();
        QVERIFY2(remark->fontMetrics().horizontalAdvance(remark->text()) <= remark->width() - 2,
                 qPrintable(QString::number(remark->width())));
    }

    void childOfThreeGetsScaledMarkedLines()
    {
        Part<TPatientBar>(*mw, "pnlPatInfo")->edtAge->setText(QStringLiteral("3"));
        FormulaOpen o;
        o.synId = QStringLiteral("1");
        o.synName = QStringLiteral("风寒束表证");
        o.fromType = 0;
        o.preName = QStringLiteral("麻黄汤");
        o.gHerbIds = QStringLiteral("1,麻黄,9,g|2,桂枝,6,g|256,苦杏仁,6,g|305,炙甘草,3,g");
        TPreFrm *p = rx->PreFrm;
        p->OpenFormula(o);
        QTRY_VERIFY(Part<TPreHerFra>(*p, "ArrHer3")->isVisible());
        const QStringList tiles{Part<TPreHerFra>(*p, "ArrHer0")->edtDosage->text(), Part<TPreHerFra>(*p, "ArrHer1")->edtDosage->text(),
                                Part<TPreHerFra>(*p, "ArrHer2")->edtDosage->text(), Part<TPreHerFra>(*p, "ArrHer3")->edtDosage->text()};
        QCOMPARE(tiles, (QStringList{QStringLiteral("4.5"), QStringLiteral("3"), QStringLiteral("3"),
                                     QStringLiteral("1.5")}));
        QVERIFY(Part<TPreHerFra>(*p, "ArrHer0")->lblScaled->isVisibleTo(Part<TPreHerFra>(*p, "ArrHer0")));
        QVERIFY(Part<TPreHerFra>(*p, "ArrHer0")->toolTip().contains(QStringLiteral("成人量9g，3岁（学龄前期）用成人量的1/2")));
        clickAt(Part<TPanel>(*p, "pnlSave"));
        QTRY_VERIFY(!p->isVisible());
        // Only 苦杏仁's toxicity is asked; the scaled doses are no finding.
        QCOMPARE(confirmations.size(), 1);
        QVERIFY(!confirmations.first().contains(QStringLiteral("小儿用量")));
        THerbModFra *line = rx->Pre_mfrm1->arrHerb[0];
        QCOMPARE(line->edtDosage->text(), QStringLiteral("4.5"));
        QVERIFY(line->lblNote->isVisibleTo(line));
        QVERIFY(line->lblNote->text().contains(QStringLiteral("儿量")));
        QVERIFY(line->toolTip().contains(QStringLiteral("成人量9g")));
        QVERIFY(!line->lblWarn->isVisibleTo(line));
    }

    void confirmationIsOrderedAndAsksAboutPregnancy()
    {
        Part<TPatientBar>(*mw, "pnlPatInfo")->edtAge->setText(QStringLiteral("30"));
        Part<TPatientBar>(*mw, "pnlPatInfo")->edtGender->setText(QStringLiteral("女"));
        rx->ctx.confirm = [this](const QString &text) { return AskSafety(mw.get(), text); };
        rx->Pre_mfrm1->SetHerbPre(QStringLiteral("13,桃仁,9,g|14,莪术,9,g|304,甘草,6,g|94,甘遂,1,g"),
                                  QStringLiteral("1"));
        // Without a 妊娠 chip the forbidden herb is marked anyway.
        THerbModFra *ezhu = rx->Pre_mfrm1->arrHerb[1];
        QTRY_VERIFY(ezhu->lblWarn->isVisibleTo(ezhu));
        QVERIFY(ezhu->lblWarn->toolTip().contains(QStringLiteral("孕妇禁用")));

        QString shown;
        bool useWasOff = false;
        onSafetyBox([&](QMessageBox *box) {
            shown = box->text();
            auto *use = box->findChild<QPushButton *>(QStringLiteral("btnUse"));
            auto *notPregnant = box->findChild<QCheckBox *>(QStringLiteral("chkNotPregnant"));
            if (!use || !notPregnant) {
                box->reject();
                return;
            }
            useWasOff = !use->isEnabled();
            clickAt(notPregnant);
            clickAt(use);
        });
        QVERIFY(rx->ConfirmSafety());
        QVERIFY(useWasOff);
        const qsizetype pair = shown.indexOf(QStringLiteral("【十八反】甘草与甘遂"));
        const qsizetype forbidden = shown.indexOf(QStringLiteral("【孕妇禁用】莪术"));
        const qsizetype careful = shown.indexOf(QStringLiteral("【有毒】甘遂有毒"));
        QVERIFY2(pair >= 0 && pair < forbidden && forbidden < careful, qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("是否怀孕")));
        // Confirmed once: saving or printing does not ask again, and the override is kept.
        rx->ctx.confirm = [](const QString &) {
            qWarning("asked again");
            return false;
        };
        QVERIFY(rx->ConfirmSafety());
        QCOMPARE(rx->ctx.gate.overrides().size(), 3);
        QCOMPARE(rx->ctx.gate.overrides().first().userName, QStringLiteral("李医生"));
    }

    void patentGridTotalAndHeader()
    {
        mw->ActivatePrTab(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPr3);
        TCFFrm *cf = rx->CFFrm;
        const char *keys[] = {"LWDH", "YQ"};
        for (int row = 0; row < 2; ++row) {
            cf->sgFmu->setCurrentCell(row, TCFFrm::cName);
            cf->SearchFmu(QString::fromUtf8(keys[row]));
            QCOMPARE(cf->lstHerb->count(), 1);
            cf->lstHerb->setCurrentRow(0);
            cf->lstHerbChoose();
            cf->sgFmu->item(row, TCFFrm::cQty)->setText(row == 0 ? QStringLiteral("2") : QStringLiteral("1"));
        }
        QCOMPARE(cf->lblPrice->text(), QStringLiteral("33"));
        QCOMPARE(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPr3->caption(), QStringLiteral("成方(2种)"));
        QCOMPARE(cf->sgFmu->item(1, TCFFrm::cNo)->text(), QStringLiteral("2"));
    }

    // A set item the clinic's catalogue lacks is said plainly, on the line and
    // at once, instead of a silent price of 0.
    void setItemTheCatalogueLacksIsSaidPlainly()
    {
        const Cipher &c = *fx->cipher;
        QVERIFY(execOn(QStringLiteral("loc.db"),
                       {QStringLiteral("INSERT INTO ope (Id, name2, Ids, useway) VALUES (99135, '%1', '%2', '')")
                            .arg(c.EnCrypt(QStringLiteral("感冒（风寒）")),
                                 c.EnCrypt(QStringLiteral("3001,足三里|4020,拔罐")))}));
        PatTileData pat;
        pat.PatId = 1;
        pat.Name = QStringLiteral("张三");
        pat.Gender = QStringLiteral("男");
        pat.Age = QStringLiteral("40");
        mw->ShowPatient(pat, QString());
        mw->ActivatePrTab(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPr4);
        QTreeWidget *tree = rx->OpeTreeFrm->tvOpe;
        rx->OpeTreeFrm->SetTree(QStringLiteral("内科\n\t感冒\n\t\t感冒（风寒）"));
        QTreeWidgetItem *set = tree->topLevelItem(0)->child(0)->child(0);
        tree->expandAll();
        const QPoint at = tree->visualItemRect(set).center();
        fx->sink.clear();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        QVERIFY2(rx->Ope_MFrm->ItemCount() == 2, qPrintable(fx->sink.texts().join(QLatin1Char('|'))));
        QCOMPARE(fx->sink.texts(),
                 QStringList{QStringLiteral("以下项目不在本诊所目录中，未计价：拔罐。请在价格维护中添加后再收费。")});
        THerbModFra *line = rx->Ope_MFrm->arrAcu[1];
        QCOMPARE(line->edtName->text(), QStringLiteral("拔罐"));
        QVERIFY(line->lblWarn->isVisibleTo(line));
        QVERIFY(line->lblWarn->toolTip().contains(QStringLiteral("本诊所目录中没有【拔罐】，未计价")));
        QVERIFY(!line->lblWarn->toolTip().contains(QStringLiteral("按原记录保留")));
        QVERIFY(!rx->Ope_MFrm->arrAcu[0]->lblWarn->isVisibleTo(rx->Ope_MFrm->arrAcu[0]));
    }

    void setPickerNeedsAPatient()
    {
        mw->ActivatePrTab(Part<TPrTabBar>(*mw, "pnlPrBar")->pnlPr4);
        QVERIFY(rx->OpeTreeFrm->isVisible());
        rx->OpeTreeFrm->SetTree(QStringLiteral("骨伤科\n\t颈椎病\n\t\t颈椎病（风寒痹阻）"));
        QTreeWidgetItem *set = rx->OpeTreeFrm->tvOpe->topLevelItem(0)->child(0)->child(0);
        fx->sink.clear();
        rx->OpeTreeFrm->tvOpeDblClick(set);
        QCOMPARE(fx->sink.texts(), QStringList{QStringLiteral("未选择客户")});
    }
};

QTEST_MAIN(RxPanelsTest)
#include "rx_panels_test.moc"
