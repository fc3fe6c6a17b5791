#include "app/ui/msg_box_frm.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tpanel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace hs {

QPointer<QWidget> TMsgBoxFrm::s_mainWindow;

TMsgBoxFrm::TMsgBoxFrm(QWidget *parent) : TBaseFrm(parent)
{
    setObjectName(QStringLiteral("MsgBoxFrm"));
    setWindowTitle(QStringLiteral("提示"));
    setModal(true);
    setFixedSize(kWidth, kHeight);

    lblMsg = new QLabel(pnlBaseCenter);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    // One line in a fixed area: a longer text is cut at both edges.
    lblMsg->setWordWrap(false);
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setGeometry(20, 40, kWidth - 2 - 40, 40);
    lblMsg->setFont(fonts::uiFont(11));
    SetTextColor(lblMsg, colors::text);

    pnlViewMore = new TPanel(pnlBaseCenter, QStringLiteral("确定"));
    pnlViewMore->setObjectName(QStringLiteral("pnlViewMore"));
    pnlViewMore->setGeometry((kWidth - 2 - 100) / 2, 118, 100, 34);
    MakeBtnPanel(pnlViewMore);
    connect(pnlViewMore, &TPanel::clicked, this, &TMsgBoxFrm::pnlViewMoreClick);
}

TMsgBoxFrm *TMsgBoxFrm::instance()
{
    static QPointer<TMsgBoxFrm> box;
    if (!box)
        box = new TMsgBoxFrm();
    return box;
}

void TMsgBoxFrm::setMainWindow(QWidget *mainWindow)
{
    s_mainWindow = mainWindow;
}

void TMsgBoxFrm::ShowMessage(const QString &text)
{
    TMsgBoxFrm *box = instance();
    box->setMessage(text);
    box->exec();
}

void TMsgBoxFrm::setMessage(const QString &text)
{
    lblMsg->setText(text);
}

void TMsgBoxFrm::placeOverOwner()
{
    QRect over;
    if (s_mainWindow && s_mainWindow->isVisible())
        over = s_mainWindow->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    if (over.isValid())
        move(over.center() - QPoint(width() / 2, height() / 2));
}

void TMsgBoxFrm::showEvent(QShowEvent *event)
{
    placeOverOwner();
    TBaseFrm::showEvent(event);
    SetPnlRgn(pnlViewMore);
}

void TMsgBoxFrm::pnlViewMoreClick()
{
    accept();
}

} // namespace hs
