// The main window driven through its real widgets: loads, literature search,
// tab bar, column widths.
#include "app/ui/dock_host.h"
#include "app/ui/lit_search_box.h"
#include "app/ui/load_panel.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/patient_bar.h"
#include "app/ui/pr_tab_bar.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"
#include "data/db/set_ini.h"
#include "tests/app/app_fixture.h"
#include "tests/support/pointer_click.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace hs;
using namespace hs::test;

using Outcome = KnowledgeLoads::Outcome;
Q_DECLARE_METATYPE(KnowledgeLoads::Outcome)

class MainWinTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx;

    // The main window after a sign-in and its loading timer.
    std::unique_ptr<TMainWinFrm> openMain()
    {
        auto win = std::make_unique<TMainWinFrm>(fx->env);
        win->SetSignIn({QStringLiteral("7"), QStringLiteral("仁和堂"), QStringLiteral("3"),
                        QStringLiteral("李医生")});
        win->show();
        win->setEnabled(true);
        if (!QTest::qWaitFor([&] { return fx->loads.calls[2] > 0; }))
            return nullptr;
        return win;
    }

private slots:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        QVERIFY2(fx->isValid(), qPrintable(fx->error()));
    }

    void cleanup() { fx.reset(); }

    void loads_data()
    {
        QTest::addColumn<Outcome>("base");
        QTest::addColumn<Outcome>("herb");
        QTest::addColumn<Outcome>("ai");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("panelShown");
        QTest::newRow("all loaded") << Outcome::Done << Outcome::Done << Outcome::Done
                                    << QStringList{"基础数据  √", "中药数据  √", "AI数据  √"} << false;
        // A load that returned false shows its failure text too, never the
        // bare caption or the progress line for ever.
        QTest::newRow("aliases false") << Outcome::False << Outcome::Done << Outcome::Done
                                       << QStringList{"基础数据读取失败[重新读取]", "中药数据  √", "AI数据  √"} << true;
        QTest::newRow("errors") << Outcome::Done << Outcome::Error << Outcome::Error
                                << QStringList{"基础数据  √", "中药数据读取失败[重新读取]",
                                               "AI数据读取失败[重新读取]"}
                                << true;
    }

    void loads()
    {
        QFETCH(Outcome, base);
        QFETCH(Outcome, herb);
        QFETCH(Outcome, ai);
        QFETCH(QStringList, texts);
        QFETCH(bool, panelShown);
        fx->loads.outcomes[0] = base;
        fx->loads.outcomes[1] = herb;
        fx->loads.outcomes[2] = ai;
        auto win = openMain();
        QVERIFY(win);
        TClickLabel *labels[] = {win->pnlLoadData->lblReBaseData, win->pnlLoadData->lblReHerb, win->pnlLoadData->lblAI};
        const Outcome outcomes[] = {base, herb, ai};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(labels[i]->text(), texts[i]);
            QCOMPARE(labels[i]->tag(), outcomes[i] == Outcome::Done ? 0 : 10);
        }
        QCOMPARE(win->pnlLoadData->isVisibleTo(win.get()), panelShown);
        QCOMPARE(win->lblVersion->text(), QStringLiteral("衡素诊疗台 v") + SetIni(fx->env.dbDir()).version());

        // A click reloads; when everything has loaded the panel goes away.
        fx->loads.outcomes[0] = fx->loads.outcomes[1] = fx->loads.outcomes[2] = Outcome::Done;
        for (TClickLabel *l : labels) {
            if (l->tag() == 10)
                QTest::mouseClick(l, Qt::LeftButton);
        }
        for (int i = 0; i < 3; ++i)
            QCOMPARE(labels[i]->tag(), 0);
        QVERIFY(!win->pnlLoadData->isVisibleTo(win.get()));
    }

    void failedReloadKeepsTheLabel()
    {
        fx->loads.outcomes[1] = Outcome::Error;
        auto win = openMain();
        QVERIFY(win);
        QTest::mouseClick(win->pnlLoadData->lblReHerb, Qt::LeftButton);
        QCOMPARE(fx->loads.calls[1], 2);
        QCOMPARE(win->pnlLoadData->lblReHerb->text(), QStringLiteral("中药数据读取失败[重新读取]"));
        QVERIFY(win->pnlLoadData->isVisibleTo(win.get()));
    }

    void literatureSearch()
    {
        for (int i = 0; i < 60; ++i) {
            TAliease e;
            e.types = i % 2 ? "5" : "6";
            e.id = std::to_string(100 + i);
            e.name = "桂枝" + std::to_string(i);
            e.pinyin = "GZ";
            e.extag = "1";
            fx->loads.aliases.push_back(e);
        }
        TAliease hidden;
        hidden.types = "2";
        hidden.id = "1";
        hidden.name = "桂枝汤证";
        hidden.pinyin = "GZTZ";
        hidden.extag = "1";
        fx->loads.aliases.insert(fx->loads.aliases.begin(), hidden);
        auto win = openMain();
        QVERIFY(win);

        QTest::keyClicks(win->pnlSBox->edtS, QStringLiteral("x"));
        QCOMPARE(win->pnlSBox->lstS1->count(), 0);
        QVERIFY(!win->pnlSBox->pnlS1->isVisibleTo(win.get()));

        win->pnlSBox->edtS->clear();
        QTest::keyClicks(win->pnlSBox->edtS, QStringLiteral("gz"));
        QCOMPARE(win->pnlSBox->lstS1->count(), 51);
        QCOMPARE(win->pnlSBox->lstS1->item(0)->text(), QStringLiteral("桂枝0"));
        QVERIFY(win->pnlSBox->pnlS1->isVisibleTo(win.get()));

        QListWidgetItem *item = win->pnlSBox->lstS1->item(1);
        const QRect r = win->pnlSBox->lstS1->visualItemRect(item);
        QTest::mouseClick(win->pnlSBox->lstS1->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(win->pnlSBox->lstS1->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(fx->launcher.urls, QStringList{QStringLiteral("https://site.example/herb/101.html")});

        QTest::mouseClick(win->pnlSBox->pnlSClose, Qt::LeftButton);
        QVERIFY(!win->pnlSBox->pnlS1->isVisibleTo(win.get()));
        QCOMPARE(win->pnlSBox->edtS->text(), QString());
    }

    void helpOpensTheSitePage()
    {
        auto win = openMain();
        QVERIFY(win);
        win->N1->trigger();
        QCOMPARE(fx->launcher.urls, QStringList{QStringLiteral("https://site.example/help_ai.html")});
        QVERIFY(!win->N6->menuAction()->isVisible());
    }

    void tabBar()
    {
        auto win = openMain();
        QVERIFY(win);
        QVERIFY(!win->pnlPrBar->pnlPr2->isVisibleTo(win.get()));
        QTest::mouseClick(win->pnlPrBar->pnlPr4, Qt::LeftButton);
        QCOMPARE(win->pgOper->currentWidget(), static_cast<QWidget *>(win->tsCZ));
        QCOMPARE(win->imgBtnPRT->hint(), QStringLiteral("针灸打印"));
        QCOMPARE(win->pnlPrBar->pnlPrCurr->x(), win->pnlPrBar->pnlPr4->x());
        QCOMPARE(win->pnlPrBar->pnlPrCurr->width(), win->pnlPrBar->pnlPr4->width());

        // "辅助问诊" has nothing to print; the 成方 page prints its own sheet.
        QSignalSpy prints(win.get(), &TMainWinFrm::printRequested);
        QTest::mouseClick(win->pnlPrBar->pnlPr5, Qt::LeftButton);
        win->imgBtnPRTClick();
        QCOMPARE(prints.count(), 0);
        QTest::mouseClick(win->pnlPrBar->pnlPr3, Qt::LeftButton);
        QCOMPARE(win->pgOper->currentWidget(), static_cast<QWidget *>(win->tsCF));
        win->imgBtnPRTClick();
        QCOMPARE(prints.count(), 1);
        QTest::mouseClick(win->pnlPrBar->pnlPR1, Qt::LeftButton);
        win->imgBtnPRTClick();
        QCOMPARE(prints.count(), 2);

        win->pnlPrBar->pnlPR1->setHelpContext(3);
        win->imgAddFJClick();
        QCOMPARE(win->pnlPrBar->pnlPR1->caption(), QStringLiteral("方剂甲(3)"));
        QCOMPARE(win->pnlPrBar->pnlPr2->caption(), QStringLiteral("方剂乙"));
        QVERIFY(win->pnlPrBar->pnlPr2->isVisibleTo(win.get()));
        QCOMPARE(win->pnlPrBar->pnlPr2->width(), win->pnlPrBar->pnlPR1->width());
        QCOMPARE(win->pnlPrBar->pnlPr2->x(), win->pnlPrBar->pnlPR1->x() + win->pnlPrBar->pnlPR1->width() + 10);
        QCOMPARE(win->ActivePrTab(), 2);

        win->SetPnlPrBar(2);
        QCOMPARE(win->pnlPrBar->pnlPr4->x(), 0);
        QCOMPARE(win->ActivePrTab(), 4);
        QCOMPARE(win->pnlPrBar->pnlPR1->width(), 1);
        win->SetPnlPrBar(1);
        QCOMPARE(win->pnlPrBar->pnlPR1->x(), 0);
        QCOMPARE(win->pnlPrBar->pnlPR1->width(), 180);
        QCOMPARE(win->pnlPrBar->pnlPr4->width(), 180);
        QCOMPARE(win->pnlPrBar->pnlPr5->width(), 120);
        QCOMPARE(win->ActivePrTab(), 1);
    }

    void optionCategories()
    {
        auto win = openMain();
        QVERIFY(win);
        QCOMPARE(win->pg->currentWidget(), static_cast<QWidget *>(win->tsSym));
        QTest::mouseClick(win->pnlTit5, Qt::LeftButton);
        QCOMPARE(win->pg->currentWidget(), static_cast<QWidget *>(win->tsTongue));
        for (TPanel *t : win->arrPnlTit) {
            const bool selected = t == win->pnlTit5;
            QCOMPARE(t->fontColor(), selected ? QColor(255, 128, 0) : QColor(255, 255, 255));
            QCOMPARE(t->font().bold(), selected);
        }
    }

    void windowStates()
    {
        auto win = openMain();
        QVERIFY(win);
        QCOMPARE(win->WindowState(), 1);
        const QRect full = win->geometry();
        win->imgMaxClick();
        QCOMPARE(win->WindowState(), 2);
        QCOMPARE(win->width(), full.width() * 8 / 10);
        win->imgMaxClick();
        QCOMPARE(win->geometry(), full);
    }

    // A click on the maximise picture, as the pointer lands on it, changes
    // the window state once (the picture and its panel once answered both).
    void maximiseButtonTogglesOnce()
    {
        auto win = openMain();
        QVERIFY(win);
        QCOMPARE(win->WindowState(), 1);
        QCOMPARE(PointerTarget(win->imgNoraml), static_cast<QWidget *>(win->imgNoraml));
        PointerClick(win->imgNoraml);
        QCOMPARE(win->WindowState(), 2);
        PointerClick(win->imgMax);
        QCOMPARE(win->WindowState(), 1);
        // Beside the picture, on the panel itself, the same.
        PointerClick(win->pnlMAx, QPoint(2, 2));
        QCOMPARE(win->WindowState(), 2);
    }

    // Each action picture runs its action once per click: the save message
    // needed two clicks on 确定 because the save ran twice.
    void actionPicturesActOnce()
    {
        auto win = openMain();
        QVERIFY(win);
        win->resize(1600, 900); // room for every region (the offscreen screen is small)
        QSignalSpy saves(win.get(), &TMainWinFrm::saveRequested);
        QSignalSpy prints(win.get(), &TMainWinFrm::printRequested);
        QSignalSpy clears(win.get(), &TMainWinFrm::visitCleared);
        PointerClick(win->imgBtnComp);
        QCOMPARE(saves.count(), 1);
        PointerClick(win->pnlPrBar->pnlPR1);
        PointerClick(win->imgBtnPRT);
        QCOMPARE(prints.count(), 1);
        PointerClick(win->imgBtnClear);
        QCOMPARE(clears.count(), 1);
        PointerClick(win->imgBtnBL);
        QCOMPARE(fx->sink.texts(), QStringList{QStringLiteral("未选择客户")});
    }

    // The bin leaves an empty patient bar without a save button.
    void binLeavesNoSaveButton()
    {
        auto win = openMain();
        QVERIFY(win);
        win->resize(1600, 900);
        TPatientBar &bar = *win->pnlPatInfo;
        bar.pnlBtnSave->show();
        bar.edtPatName->setText(QStringLiteral("新病人"));
        PointerClick(win->imgBtnClear);
        QCOMPARE(bar.edtPatName->text(), QString());
        QVERIFY(!bar.pnlBtnSave->isVisibleTo(win.get()));
    }

    // "妇科" is offered by the patient's gender, however the patient came.
    void gynecologyFollowsTheGender()
    {
        auto win = openMain();
        QVERIFY(win);
        win->resize(1600, 900); // room for every region (the offscreen screen is small)
        QCOMPARE(PointerTarget(win->pnlPrBar->pnlPr5), static_cast<QWidget *>(win->pnlPrBar->pnlPr5));
        PointerClick(win->pnlPrBar->pnlPr5);
        QCOMPARE(win->pgOper->currentWidget(), win->tsFZ);
        QCOMPARE(PointerTarget(win->pnlTit7), static_cast<QWidget *>(win->pnlTit7));
        PointerClick(win->pnlTit7);
        QCOMPARE(win->pg->currentWidget(), static_cast<QWidget *>(win->tsGynecology));
        win->ShowPatient({5, QStringLiteral("张伟"), QStringLiteral("男"), QStringLiteral("45"),
                          QString(), QString()},
                         QString());
        QVERIFY(!win->pnlTit7->isVisibleTo(win.get()));
        QCOMPARE(win->pg->currentWidget(), static_cast<QWidget *>(win->tsSym));
        win->ShowPatient({6, QStringLiteral("王秀英"), QStringLiteral("女"), QStringLiteral("56"),
                          QString(), QString()},
                         QString());
        QVERIFY(win->pnlTit7->isVisibleTo(win.get()));
    }

    void wheelScrollsThePanelInFront()
    {
        auto win = openMain();
        QVERIFY(win);
        auto *area = new QScrollArea;
        auto *content = new QWidget;
        content->setMinimumHeight(3000);
        area->setWidget(content);
        win->tsFJ1->dock(area);
        QTest::mouseClick(win->pnlPrBar->pnlPR1, Qt::LeftButton);
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
        QWheelEvent down(QPointF(5, 5), win->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(win.get(), &down);
        QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->singleStep());
    }

    void closingStoresRegisteredColumnWidths()
    {
        auto win = openMain();
        QVERIFY(win);
        QTableWidget grid(2, 3);
        grid.setColumnWidth(0, 40);
        grid.setColumnWidth(1, 120);
        grid.setColumnWidth(2, 75);
        win->RegisterColWGrid(QStringLiteral("fmuCol"), &grid);
        win->close();
        const SetIni ini(fx->env.dbDir());
        QCOMPARE(ini.colWidths(QStringLiteral("fmuCol")), QStringLiteral("40,120,75"));
        // Windows never opened store nothing.
        QCOMPARE(ini.colWidths(QStringLiteral("SetParamHerbLst")), QString());

        win->SetSgCol(QStringLiteral("x,400,-1,90"), &grid);
        QCOMPARE(win->GetSgCol(&grid), QStringLiteral("0,100,100"));
        win->ClearSg(&grid, 1);
        QCOMPARE(grid.rowCount(), 1);
    }
};

QTEST_MAIN(MainWinTest)
#include "main_win_test.moc"
