// The main window driven through its real widgets: loads, literature search,
// tab bar, column widths.
#include "app/ui/dock_host.h"
#include "app/ui/grids.h"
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
#include "tests/support/find_part.h"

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
        TClickLabel *labels[] = {Part<TLoadPanel>(*win, "pnlLoadData")->lblReBaseData, Part<TLoadPanel>(*win, "pnlLoadData")->lblReHerb, Part<TLoadPanel>(*win, "pnlLoadData")->lblAI};
        const Outcome outcomes[] = {base, herb, ai};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(labels[i]->text(), texts[i]);
            QCOMPARE(labels[i]->tag(), outcomes[i] == Outcome::Done ? 0 : 10);
        }
        QCOMPARE(Part<TLoadPanel>(*win, "pnlLoadData")->isVisibleTo(win.get()), panelShown);
        QCOMPARE(Part<QLabel>(*win, "lblVersion")->text(), QStringLiteral("衡素诊疗台 v") + SetIni(fx->env.dbDir()).version());

        // A click reloads; when everything has loaded the panel goes away.
        fx->loads.outcomes[0] = fx->loads.outcomes[1] = fx->loads.outcomes[2] = Outcome::Done;
        for (TClickLabel *l : labels) {
            if (l->tag() == 10)
                QTest::mouseClick(l, Qt::LeftButton);
        }
        for (int i = 0; i < 3; ++i)
            QCOMPARE(labels[i]->tag(), 0);
        QVERIFY(!Part<TLoadPanel>(*win, "pnlLoadData")->isVisibleTo(win.get()));
    }

    void failedReloadKeepsTheLabel()
    {
        fx->loads.outcomes[1] = Outcome::Error;
        auto win = openMain();
        QVERIFY(win);
        QTest::mouseClick(Part<TLoadPanel>(*win, "pnlLoadData")->lblReHerb, Qt::LeftButton);
        QCOMPARE(fx->loads.calls[1], 2);
        QCOMPARE(Part<TLoadPanel>(*win, "pnlLoadData")->lblReHerb->text(), QStringLiteral("中药数据读取失败[重新读取]"));
        QVERIFY(Part<TLoadPanel>(*win, "pnlLoadData")->isVisibleTo(win.get()));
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

        QTest::keyClicks(Part<TLitSearchBox>(*win, "pnlSBox")->edtS, QStringLiteral("x"));
        QCOMPARE(Part<TLitSearchBox>(*win, "pnlSBox")->lstS1->count(), 0);
        QVERIFY(!Part<TLitSearchBox>(*win, "pnlSBox")->pnlS1->isVisibleTo(win.get()));

        Part<TLitSearchBox>(*win, "pnlSBox")->edtS->clear();
        QTest::keyClicks(Part<TLitSearchBox>(*win, "pnlSBox")->edtS, QStringLiteral("gz"));
        QCOMPARE(Part<TLitSearchBox>(*win, "pnlSBox")->lstS1->count(), 51);
        QCOMPARE(Part<TLitSearchBox>(*win, "pnlSBox")->lstS1->item(0)->text(), QStringLiteral("桂枝0"));
        QVERIFY(Part<TLitSearchBox>(*win, "pnlSBox")->pnlS1->isVisibleTo(win.get()));

        QListWidgetItem *item = Part<TLitSearchBox>(*win, "pnlSBox")->lstS1->item(1);
        const QRect r = Part<TLitSearchBox>(*win, "pnlSBox")->lstS1->visualItemRect(item);
        QTest::mouseClick(Part<TLitSearchBox>(*win, "pnlSBox")->lstS1->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(Part<TLitSearchBox>(*win, "pnlSBox")->lstS1->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(fx->launcher.urls, QStringList{QStringLiteral("https://site.example/herb/101.html")});

        QTest::mouseClick(Part<TLitSearchBox>(*win, "pnlSBox")->pnlSClose, Qt::LeftButton);
        QVERIFY(!Part<TLitSearchBox>(*win, "pnlSBox")->pnlS1->isVisibleTo(win.get()));
        QCOMPARE(Part<TLitSearchBox>(*win, "pnlSBox")->edtS->text(), QString());
    }

    void helpOpensTheSitePage()
    {
        auto win = openMain();
        QVERIFY(win);
        Part<QAction>(*win, "N1")->trigger();
        QCOMPARE(fx->launcher.urls, QStringList{QStringLiteral("https://site.example/help_ai.html")});
        QVERIFY(!Part<QMenu>(*win, "N6")->menuAction()->isVisible());
    }

    void tabBar()
    {
        auto win = openMain();
        QVERIFY(win);
        QVERIFY(!Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr2->isVisibleTo(win.get()));
        QTest::mouseClick(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr4, Qt::LeftButton);
        QCOMPARE(Part<QStackedWidget>(*win, "pgOper")->currentWidget(), static_cast<QWidget *>(Part<TDockHost>(*win, "tsCZ")));
        QCOMPARE(Part<TClickLabel>(*win, "imgBtnPRT")->hint(), QStringLiteral("针灸打印"));
        QCOMPARE(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPrCurr->x(), Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr4->x());
        QCOMPARE(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPrCurr->width(), Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr4->width());

        // "辅助问诊" has nothing to print; the 成方 page prints its own sheet.
        QSignalSpy prints(&win->session(), &VisitSession::printRequested);
        QTest::mouseClick(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr5, Qt::LeftButton);
        PointerClick(Part<TClickLabel>(*win, "imgBtnPRT"));
        QCOMPARE(prints.count(), 0);
        QTest::mouseClick(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr3, Qt::LeftButton);
        QCOMPARE(Part<QStackedWidget>(*win, "pgOper")->currentWidget(), static_cast<QWidget *>(Part<TDockHost>(*win, "tsCF")));
        PointerClick(Part<TClickLabel>(*win, "imgBtnPRT"));
        QCOMPARE(prints.count(), 1);
        QTest::mouseClick(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPR1, Qt::LeftButton);
        PointerClick(Part<TClickLabel>(*win, "imgBtnPRT"));
        QCOMPARE(prints.count(), 2);

        Part<TPrTabBar>(*win, "pnlPrBar")->pnlPR1->setHelpContext(3);
        win->imgAddFJClick();
        QCOMPARE(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPR1->caption(), QStringLiteral("方剂甲(3)"));
        QCOMPARE(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr2->caption(), QStringLiteral("方剂乙"));
        QVERIFY(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr2->isVisibleTo(win.get()));
        QCOMPARE(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr2->width(), Part<TPrTabBar>(*win, "pnlPrBar")->pnlPR1->width());
        QCOMPARE(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr2->x(), Part<TPrTabBar>(*win, "pnlPrBar")->pnlPR1->x() + Part<TPrTabBar>(*win, "pnlPrBar")->pnlPR1->width() + 10);
        QCOMPARE(Part<TPrTabBar>(*win, "pnlPrBar")->ActivePrTab(), 2);

        Part<TPrTabBar>(*win, "pnlPrBar")->SetPnlPrBar(2);
        QCOMPARE(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr4->x(), 0);
        QCOMPARE(Part<TPrTabBar>(*win, "pnlPrBar")->ActivePrTab(), 4);
        QCOMPARE(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPR1->width(), 1);
        Part<TPrTabBar>(*win, "pnlPrBar")->SetPnlPrBar(1);
        QCOMPARE(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPR1->x(), 0);
        QCOMPARE(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPR1->width(), 180);
        QCOMPARE(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr4->width(), 180);
        QCOMPARE(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr5->width(), 120);
        QCOMPARE(Part<TPrTabBar>(*win, "pnlPrBar")->ActivePrTab(), 1);
    }

    void optionCategories()
    {
        auto win = openMain();
        QVERIFY(win);
        QCOMPARE(Part<QStackedWidget>(*win, "pg")->currentWidget(), static_cast<QWidget *>(Part<TDockHost>(*win, "tsSym")));
        QTest::mouseClick(Part<TPanel>(*win, "pnlTit5"), Qt::LeftButton);
        QCOMPARE(Part<QStackedWidget>(*win, "pg")->currentWidget(), static_cast<QWidget *>(Part<TDockHost>(*win, "tsTongue")));
        for (int tag = 1; tag <= 7; ++tag) {
            const TPanel *t = win->findChild<TPanel *>(QStringLiteral("pnlTit%1").arg(tag));
            const bool selected = t == Part<TPanel>(*win, "pnlTit5");
            QCOMPARE(t->fontColor(), selected ? QColor(255, 128, 0) : QColor(255, 255, 255));
            QCOMPARE(t->font().bold(), selected);
        }
    }

    void windowStates()
    {
        auto win = openMain();
        QVERIFY(win);
        QCOMPARE(Part<TPanel>(*win, "pnlMAx")->tag(), 1);
        const QRect full = win->geometry();
        PointerClick(Part<TPanel>(*win, "pnlMAx"), QPoint(2, 2));
        QCOMPARE(Part<TPanel>(*win, "pnlMAx")->tag(), 2);
        QCOMPARE(win->width(), full.width() * 8 / 10);
        PointerClick(Part<TPanel>(*win, "pnlMAx"), QPoint(2, 2));
        QCOMPARE(win->geometry(), full);
    }

    // A click on the maximise picture, as the pointer lands on it, changes
    // the window state once (the picture and its panel once answered both).
    void maximiseButtonTogglesOnce()
    {
        auto win = openMain();
        QVERIFY(win);
        QCOMPARE(Part<TPanel>(*win, "pnlMAx")->tag(), 1);
        QCOMPARE(PointerTarget(Part<TClickLabel>(*win, "imgNoraml")), static_cast<QWidget *>(Part<TClickLabel>(*win, "imgNoraml")));
        PointerClick(Part<TClickLabel>(*win, "imgNoraml"));
        QCOMPARE(Part<TPanel>(*win, "pnlMAx")->tag(), 2);
        PointerClick(Part<TClickLabel>(*win, "imgMax"));
        QCOMPARE(Part<TPanel>(*win, "pnlMAx")->tag(), 1);
        // Beside the picture, on the panel itself, the same.
        PointerClick(Part<TPanel>(*win, "pnlMAx"), QPoint(2, 2));
        QCOMPARE(Part<TPanel>(*win, "pnlMAx")->tag(), 2);
    }

    // Each action picture runs its action once per click: the save message
    // needed two clicks on 确定 because the save ran twice.
    void actionPicturesActOnce()
    {
        auto win = openMain();
        QVERIFY(win);
        win->resize(1600, 900); // room for every region (the offscreen screen is small)
        QSignalSpy saves(&win->session(), &VisitSession::saveRequested);
        QSignalSpy prints(&win->session(), &VisitSession::printRequested);
        QSignalSpy clears(&win->session(), &VisitSession::visitCleared);
        PointerClick(Part<TClickLabel>(*win, "imgBtnComp"));
        QCOMPARE(saves.count(), 1);
        PointerClick(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPR1);
        PointerClick(Part<TClickLabel>(*win, "imgBtnPRT"));
        QCOMPARE(prints.count(), 1);
        PointerClick(Part<TClickLabel>(*win, "imgBtnClear"));
        QCOMPARE(clears.count(), 1);
        PointerClick(Part<TClickLabel>(*win, "imgBtnBL"));
        QCOMPARE(fx->sink.texts(), QStringList{QStringLiteral("未选择客户")});
    }

    // The bin leaves an empty patient bar without a save button.
    void binLeavesNoSaveButton()
    {
        auto win = openMain();
        QVERIFY(win);
        win->resize(1600, 900);
        TPatientBar &bar = *Part<TPatientBar>(*win, "pnlPatInfo");
        bar.pnlBtnSave->show();
        bar.edtPatName->setText(QStringLiteral("新病人"));
        PointerClick(Part<TClickLabel>(*win, "imgBtnClear"));
        QCOMPARE(bar.edtPatName->text(), QString());
        QVERIFY(!bar.pnlBtnSave->isVisibleTo(win.get()));
    }

    // "妇科" is offered by the patient's gender, however the patient came.
    void gynecologyFollowsTheGender()
    {
        auto win = openMain();
        QVERIFY(win);
        win->resize(1600, 900); // room for every region (the offscreen screen is small)
        QCOMPARE(PointerTarget(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr5), static_cast<QWidget *>(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr5));
        PointerClick(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPr5);
        QCOMPARE(Part<QStackedWidget>(*win, "pgOper")->currentWidget(), Part<QWidget>(*win, "tsFZ"));
        QCOMPARE(PointerTarget(Part<TPanel>(*win, "pnlTit7")), static_cast<QWidget *>(Part<TPanel>(*win, "pnlTit7")));
        PointerClick(Part<TPanel>(*win, "pnlTit7"));
        QCOMPARE(Part<QStackedWidget>(*win, "pg")->currentWidget(), static_cast<QWidget *>(Part<TDockHost>(*win, "tsGynecology")));
        win->ShowPatient({5, QStringLiteral("张伟"), QStringLiteral("男"), QStringLiteral("45"),
                          QString(), QString()},
                         QString());
        QVERIFY(!Part<TPanel>(*win, "pnlTit7")->isVisibleTo(win.get()));
        QCOMPARE(Part<QStackedWidget>(*win, "pg")->currentWidget(), static_cast<QWidget *>(Part<TDockHost>(*win, "tsSym")));
        win->ShowPatient({6, QStringLiteral("王秀英"), QStringLiteral("女"), QStringLiteral("56"),
                          QString(), QString()},
                         QString());
        QVERIFY(Part<TPanel>(*win, "pnlTit7")->isVisibleTo(win.get()));
    }

    void wheelScrollsThePanelInFront()
    {
        auto win = openMain();
        QVERIFY(win);
        auto *area = new QScrollArea;
        auto *content = new QWidget;
        content->setMinimumHeight(3000);
        area->setWidget(content);
        Part<TDockHost>(*win, "tsFJ1")->dock(area);
        QTest::mouseClick(Part<TPrTabBar>(*win, "pnlPrBar")->pnlPR1, Qt::LeftButton);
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

        SetSgCol(QStringLiteral("x,400,-1,90"), &grid);
        QCOMPARE((QList<int>{grid.columnWidth(0), grid.columnWidth(1), grid.columnWidth(2)}),
                 (QList<int>{0, 100, 100}));
        ClearSg(&grid, 1);
        QCOMPARE(grid.rowCount(), 1);
    }
};

QTEST_MAIN(MainWinTest)
#include "main_win_test.moc"
