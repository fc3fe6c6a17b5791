#include "app/ui/base_frm.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/icons.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"
#include "app/ui/window_dragger.h"

namespace hs {

TBaseFrm::TBaseFrm(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFont(fonts::uiFont(10));
    FillBackground(this, colors::dialog);

    pnlBaseTop = new TPanel(this);
    pnlBaseTop->setObjectName(QStringLiteral("pnlBaseTop"));
    pnlBaseTop->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnlBaseTop->setBold(true);
    pnlBaseTop->setPointSize(11);
    pnlBaseClose = new TPanel(pnlBaseTop);
    pnlBaseClose->setObjectName(QStringLiteral("pnlBaseClose"));
    imgClose = new TClickLabel(pnlBaseClose);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setPixmap(icons::closeCross(20, colors::text));
    imgClose->setFixedSize(20, 20);
    imgClose->setCursor(Qt::PointingHandCursor);

    pnlBaseLeft = new TPanel(this);
    pnlBaseRight = new TPanel(this);
    pnlBaseBottom = new TPanel(this);
    for (TPanel *b : {pnlBaseLeft, pnlBaseRight, pnlBaseBottom})
        b->setColor(colors::border);
    pnlBaseCenter = new TPanel(this);
    pnlBaseCenter->setObjectName(QStringLiteral("pnlBaseCenter"));
    pnlBaseCenter->setColor(colors::dialog);

    pnlPBM = new TPanel(this);
    pnlPBM->setObjectName(QStringLiteral("pnlPBM"));
    pnlPBM->setColor(colors::busy);
    pnlPBM->setFontColor(colors::text);
    pnlPBM->hide();

    m_dragger = new WindowDragger(this);
    m_dragger->watch(pnlBaseTop);

    connect(pnlBaseClose, &TPanel::mouseEntered, this, &TBaseFrm::pnlBaseCloseMouseEnter);
    connect(pnlBaseClose, &TPanel::mouseLeft, this, &TBaseFrm::pnlBaseCloseMouseLeave);
    // The cross passes its click on to the close panel under it.
    connect(pnlBaseClose, &TPanel::clicked, this, &TBaseFrm::imgCloseClick);
    connect(this, &QWidget::windowTitleChanged, pnlBaseTop, &TPanel::setCaption);
}

void TBaseFrm::setClientSize(int width, int height)
{
    resize(width, height);
}

void TBaseFrm::layoutChrome()
{
    const int w = width();
    const int h = height();
    pnlBaseTop->setGeometry(0, 0, w, kTitleHeight);
    pnlBaseClose->setGeometry(w - kTitleHeight, 0, kTitleHeight, kTitleHeight);
    imgClose->move((kTitleHeight - imgClose->width()) / 2, (kTitleHeight - imgClose->height()) / 2);
    pnlBaseLeft->setGeometry(0, kTitleHeight, 1, h - kTitleHeight);
    pnlBaseRight->setGeometry(w - 1, kTitleHeight, 1, h - kTitleHeight);
    pnlBaseBottom->setGeometry(0, h - 1, w, 1);
    pnlBaseCenter->setGeometry(1, kTitleHeight, w - 2, h - kTitleHeight - 1);
    pnlPBM->setGeometry((w - 240) / 2, (h - 40) / 2, 240, 40);
}

void TBaseFrm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutChrome();
}

void TBaseFrm::showEvent(QShowEvent *event)
{
    pnlBaseTop->setColor(colors::dialog);
    pnlBaseTop->setFontColor(colors::text);
    pnlBaseTop->setCaption(windowTitle());
    pnlBaseClose->setColor(colors::dialog);
    layoutChrome();
    SetPnlRgn(this);
    QDialog::showEvent(event);
}

void TBaseFrm::pnlBaseCloseMouseEnter()
{
    pnlBaseClose->setColor(colors::closeHover);
}

void TBaseFrm::pnlBaseCloseMouseLeave()
{
    pnlBaseClose->setColor(colors::dialog);
}

void TBaseFrm::imgCloseClick()
{
    reject();
}

} // namespace hs
