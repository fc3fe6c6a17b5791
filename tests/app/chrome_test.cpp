// The shared look: message box, base dialog, rounded regions, hover colours.
#include "app/ui/base_frm.h"
#include "app/ui/chrome.h"
#include "app/ui/msg_box_frm.h"
#include "app/ui/tclick_label.h"
#include "app/ui/program_question_box.h"
#include "app/ui/tpanel.h"
#include "tests/support/pointer_click.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

using namespace hs;
using namespace hs::test;

namespace {

// Runs `answer` on the message box once it is up.
void whenBoxShows(QObject *context, std::function<void(TMsgBoxFrm *)> answer)
{
    QTimer::singleShot(0, context, [answer] {
        QTRY_VERIFY(TMsgBoxFrm::instance()->isVisible());
        answer(TMsgBoxFrm::instance());
    });
}

} // namespace

class ChromeTest : public QObject
{
    Q_OBJECT

private slots:
    void messageBoxIsModalAndWorksWithoutMainWindow()
    {
        QString shown;
        QTimer::singleShot(50, this, [&] {
            TMsgBoxFrm *box = TMsgBoxFrm::instance();
            shown = box->lblMsg->text();
            QVERIFY(box->isModal() && box->isVisible());
            QTest::mouseClick(box->pnlViewMore, Qt::LeftButton);
        });
        TMsgBoxFrm::ShowMessage(QStringLiteral("缺少loc.db文件，请与服务商联系"));
        QCOMPARE(shown, QStringLiteral("缺少loc.db文件，请与服务商联系"));
        QVERIFY(!TMsgBoxFrm::instance()->isVisible());

        // The close picture closes it as well; the same box is reused.
        TMsgBoxFrm *first = TMsgBoxFrm::instance();
        QTimer::singleShot(50, this, [] { QTest::mouseClick(TMsgBoxFrm::instance()->imgClose, Qt::LeftButton); });
        TMsgBoxFrm::ShowMessage(QStringLiteral("保存失败"));
        QCOMPARE(TMsgBoxFrm::instance(), first);
        QCOMPARE(first->windowTitle(), QStringLiteral("提示"));
    }

    // One click on 确定 or on the cross, as the pointer lands, closes the box;
    // so does Enter.
    void oneClickOrEnterClosesTheBox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("确定") << QStringLiteral("ok");
        QTest::newRow("×") << QStringLiteral("cross");
        QTest::newRow("Enter") << QStringLiteral("enter");
        QTest::newRow("Return") << QStringLiteral("return");
    }
    void oneClickOrEnterClosesTheBox()
    {
        QFETCH(QString, how);
        int closedAfter = -1;
        whenBoxShows(this, [&](TMsgBoxFrm *box) {
            if (how == QStringLiteral("ok"))
                PointerClick(box->pnlViewMore);
            else if (how == QStringLiteral("cross"))
                PointerClick(box->imgClose);
            else
                QTest::keyClick(box, how == QStringLiteral("enter") ? Qt::Key_Enter : Qt::Key_Return);
            closedAfter = box->isVisible() ? 0 : 1;
            if (box->isVisible())
                box->reject();
        });
        TMsgBoxFrm::ShowMessage(QStringLiteral("处方保存成功"));
        QCOMPARE(closedAfter, 1);
    }

    // A question answered both ways by the pointer, and by the keys.
    void questionAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::newRow("确定") << QStringLiteral("ok") << true;
        QTest::newRow("取消") << QStringLiteral("cancel") << false;
        QTest::newRow("×") << QStringLiteral("cross") << false;
        QTest::newRow("Enter") << QStringLiteral("enter") << true;
        QTest::newRow("Esc") << QStringLiteral("esc") << false;
    }
    void questionAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        bool cancelShown = false;
        whenBoxShows(this, [&](TMsgBoxFrm *box) {
            cancelShown = box->pnlCancel->isVisible();
            if (how == QStringLiteral("ok"))
                PointerClick(box->pnlViewMore);
            else if (how == QStringLiteral("cancel"))
                PointerClick(box->pnlCancel);
            else if (how == QStringLiteral("cross"))
                PointerClick(box->imgClose);
            else
                QTest::keyClick(box, how == QStringLiteral("enter") ? Qt::Key_Return : Qt::Key_Escape);
        });
        ProgramQuestionBox question;
        QCOMPARE(question.ask(QStringLiteral("本次就诊还没有保存。\n确定关闭？"), QStringLiteral("提示")), answer);
        QVERIFY(cancelShown);
        // A plain message afterwards has its one button again.
        whenBoxShows(this, [&](TMsgBoxFrm *box) {
            cancelShown = box->pnlCancel->isVisible();
            PointerClick(box->pnlViewMore);
        });
        TMsgBoxFrm::ShowMessage(QStringLiteral("保存成功"));
        QVERIFY(!cancelShown);
    }

    // A message asked for by a window that stays on top (the print preview)
    // opens above it, belonging to it, not behind it.
    void messageOpensAboveTheWindowThatAsked()
    {
        QWidget main;
        main.resize(800, 600);
        main.show();
        TMsgBoxFrm::setMainWindow(&main);
        QDialog preview(&main, Qt::Dialog | Qt::WindowStaysOnTopHint);
        preview.resize(300, 400);
        preview.show();
        QApplication::setActiveWindow(&preview);
        QVERIFY(QTest::qWaitForWindowActive(&preview));
        QWidget *owner = nullptr;
        bool onTop = false;
        whenBoxShows(this, [&](TMsgBoxFrm *box) {
            owner = box->parentWidget();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            PointerClick(box->pnlViewMore);
        });
        TMsgBoxFrm::ShowMessage(QStringLiteral("PDF已导出：/tmp/a.pdf"));
        QCOMPARE(owner, static_cast<QWidget *>(&preview));
        QVERIFY(onTop);
        TMsgBoxFrm::setMainWindow(nullptr);
    }

    // A long path keeps its beginning and its file name: the middle goes.
    void longPathElidedInTheMiddle()
    {
        TMsgBoxFrm *box = TMsgBoxFrm::instance();
        const QString path = QStringLiteral("PDF已导出：/home/clinic/hengsu/program/PR/")
            + QString(40, u'x') + QStringLiteral("/20261215_1_3_0930.pdf");
        box->setMessage(path);
        const QString shown = box->lblMsg->text();
        QVERIFY2(shown.startsWith(QStringLiteral("PDF已导出：")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("0930.pdf")), qPrintable(shown));
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(box->lblMsg->fontMetrics().horizontalAdvance(shown) <= box->lblMsg->width());
        QCOMPARE(box->lblMsg->toolTip(), path);
    }

    void longMessageKeepsTheBoxSize()
    {
        TMsgBoxFrm *box = TMsgBoxFrm::instance();
        const QRect label = box->lblMsg->geometry();
        box->setMessage(QString(200, QChar(u'长')));
        box->show();
        QCOMPARE(box->size(), QSize(TMsgBoxFrm::kWidth, TMsgBoxFrm::kHeight));
        QCOMPARE(box->lblMsg->geometry(), label);
        QVERIFY(!box->lblMsg->wordWrap());
        box->hide();
    }

    void baseDialogDragsByItsTitleAndClosesWithoutAsking()
    {
        TBaseFrm dlg;
        dlg.setWindowTitle(QStringLiteral("员工管理"));
        dlg.resize(400, 300);
        dlg.move(100, 100);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.pnlBaseTop->caption(), QStringLiteral("员工管理"));
        QCOMPARE(dlg.pnlBaseTop->height(), TBaseFrm::kTitleHeight);
        QCOMPARE(dlg.pnlBaseClose->width(), 45);
        QVERIFY(!dlg.pnlPBM->isVisibleTo(&dlg));
        QVERIFY(!dlg.mask().isEmpty());

        const QPoint start = dlg.pos();
        QTest::mousePress(dlg.pnlBaseTop, Qt::LeftButton, {}, QPoint(50, 20));
        QMouseEvent move(QEvent::MouseMove, QPointF(90, 50), dlg.pnlBaseTop->mapToGlobal(QPointF(90, 50)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg.pnlBaseTop, &move);
        QTest::mouseRelease(dlg.pnlBaseTop, Qt::LeftButton, {}, QPoint(90, 50));
        QCOMPARE(dlg.pos(), start + QPoint(40, 30));

        QTest::mouseClick(dlg.imgClose, Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // A press on the close cross of the title bar is the cross's click: the
    // dialog does not start moving (a system move would take the release).
    void pressOnTheCloseCrossDoesNotDrag()
    {
        TBaseFrm dlg;
        dlg.resize(400, 300);
        dlg.move(100, 100);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QPoint start = dlg.pos();
        QWindow *window = dlg.windowHandle();
        const QPoint at = dlg.imgClose->mapTo(&dlg, dlg.imgClose->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(40, 30)),
                         dlg.mapToGlobal(QPointF(at + QPoint(40, 30))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(dlg.pnlBaseTop, &move);
        QCOMPARE(dlg.pos(), start);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        QVERIFY(!dlg.isVisible());
    }

    void closeButtonHoverColours()
    {
        TBaseFrm dlg;
        dlg.show();
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(dlg.pnlBaseClose, &enter);
        QCOMPARE(dlg.pnlBaseClose->color(), QColor(Qt::red));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(dlg.pnlBaseClose, &leave);
        QCOMPARE(dlg.pnlBaseClose->color(), QColor(51, 51, 51));
    }

    void lookOperations()
    {
        TPanel pnl;
        pnl.resize(100, 40);
        SetPnlBtnBgColor(&pnl, 1);
        QCOMPARE(pnl.color(), QColor(70, 70, 78));
        SetPnlBtnBgColor(&pnl, 0);
        QCOMPARE(pnl.color(), QColor(130, 133, 142));
        SetPnlRgn(&pnl);
        QVERIFY(pnl.mask().contains(QPoint(50, 20)));
        QVERIFY(!pnl.mask().contains(QPoint(0, 0)));

        QLineEdit edit;
        edit.resize(120, 30);
        SetEdtRgn(&edit);
        QVERIFY(!edit.mask().contains(QPoint(0, 15)));
        QVERIFY(edit.mask().contains(QPoint(60, 15)));
        QLabel label;
        label.resize(120, 30);
        SetEdtRgn(&label);
        QVERIFY(label.mask().isEmpty());
    }
};

QTEST_MAIN(ChromeTest)
#include "chrome_test.moc"
