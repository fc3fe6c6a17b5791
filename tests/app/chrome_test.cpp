// The shared look: message box, base dialog, rounded regions, hover colours.
#include "app/ui/base_frm.h"
#include "app/ui/chrome.h"
#include "app/ui/msg_box_frm.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace hs;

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
