#include "app/ui/msg_box_frm.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tpanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStringList>

namespace hs {

namespace {

constexpr int kButtonWidth = 100;
constexpr int kButtonGap = 24;

} // namespace

QPointer<QWidget> TMsgBoxFrm::s_mainWindow;

TMsgBoxFrm::TMsgBoxFrm(QWidget *parent) : TBaseFrm(parent)
{
    setObjectName(QStringLiteral("MsgBoxFrm"));
    setWindowTitle(QStringLiteral("提示"));
    setModal(true);
    setFixedSize(kWidth, kHeight);

    lblMsg = new QLabel(pnlBaseCenter);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setWordWrap(false);
    lblMsg->setAlignment(Qt::AlignCenter);
    // Up to three lines when the text breaks them itself (a question).
    lblMsg->setGeometry(20, 24, kWidth - 2 - 40, 72);
    lblMsg->setFont(fonts::uiFont(11));
    SetTextColor(lblMsg, colors::text);

    pnlViewMore = new TPanel(pnlBaseCenter, QStringLiteral("确定"));
    pnlViewMore->setObjectName(QStringLiteral("pnlViewMore"));
    MakeBtnPanel(pnlViewMore);
    connect(pnlViewMore, &TPanel::clicked, this, &TMsgBoxFrm::pnlViewMoreClick);

    pnlCancel = new TPanel(pnlBaseCenter, QStringLiteral("取消"));
    pnlCancel->setObjectName(QStringLiteral("pnlCancel"));
    MakeBtnPanel(pnlCancel);
    pnlCancel->hide();
    connect(pnlCancel, &TPanel::clicked, this, &QDialog::reject);
    layoutButtons();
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
    instance()->run(text, false);
}

bool TMsgBoxFrm::Ask(const QString &text)
{
    return instance()->run(text, true) == QDialog::Accepted;
}

int TMsgBoxFrm::run(const QString &text, bool question)
{
    takeOwner();
    setMessage(text);
    setQuestion(question);
    return exec();
}

void TMsgBoxFrm::takeOwner()
{
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner || owner == this)
        owner = QApplication::activeWindow();
    if (owner == this || (owner && !owner->isVisible()))
        owner = nullptr;
    if (!owner && s_mainWindow && s_mainWindow->isVisible())
        owner = s_mainWindow;
    if (owner)
        owner = owner->window();
    Qt::WindowFlags flags = Qt::Dialog | Qt::FramelessWindowHint;
    // A window that stays on top (the print preview) would cover a box that
    // does not.
    if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        flags |= Qt::WindowStaysOnTopHint;
    if (parentWidget() != owner || windowFlags() != flags)
        setParent(owner, flags);
}

void TMsgBoxFrm::setMessage(const QString &text)
{
    const int room = lblMsg->width() - 8;
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = lblMsg->fontMetrics().elidedText(line, Qt::ElideMiddle, room);
    const QString shown = lines.join(u'\n');
    lblMsg->setText(shown);
    lblMsg->setToolTip(shown == text ? QString() : text);
}

void TMsgBoxFrm::setQuestion(bool question)
{
    pnlCancel->setVisible(question);
    layoutButtons();
}

void TMsgBoxFrm::layoutButtons()
{
    const int inner = kWidth - 2;
    if (pnlCancel->isVisibleTo(this)) {
        const int left = (inner - 2 * kButtonWidth - kButtonGap) / 2;
        pnlViewMore->setGeometry(left, 118, kButtonWidth, 34);
        pnlCancel->setGeometry(left + kButtonWidth + kButtonGap, 118, kButtonWidth, 34);
    } else {
        pnlViewMore->setGeometry((inner - kButtonWidth) / 2, 118, kButtonWidth, 34);
    }
}

void TMsgBoxFrm::placeOverOwner()
{
    QRect over;
    QWidget *owner = parentWidget() ? parentWidget() : s_mainWindow.data();
    if (owner && owner->isVisible())
        over = owner->frameGeometry();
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
    SetPnlRgn(pnlCancel);
    activateWindow();
    setFocus();
}

void TMsgBoxFrm::keyPressEvent(QKeyEvent *event)
{
    // Enter answers 确定, as the button in front; Esc (the dialog's own) 取消.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    TBaseFrm::keyPressEvent(event);
}

void TMsgBoxFrm::pnlViewMoreClick()
{
    accept();
}

} // namespace hs
