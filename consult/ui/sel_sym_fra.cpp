#include "consult/ui/sel_sym_fra.h"

#include "app/ui/chrome.h"
#include "app/ui/dark_sheet.h"
#include "app/ui/colors.h"
#include "app/ui/tclick_label.h"
#include "consult/ui/consult_icons.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace hs {

const QColor TSelSymFra::kNormal{0x2E, 0x2C, 0x2E};
const QColor TSelSymFra::kMain{0x33, 0x33, 0x33};
const QColor TSelSymFra::kSelected{0x20, 0x20, 0x20};

TSelSymFra::TSelSymFra(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    lblName = new TClickLabel(this);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setFont(fonts::uiFont(12));
    lblName->setCursor(Qt::PointingHandCursor);
    SetTextColor(lblName, colors::text);
    imgAdd = new TClickLabel(this);
    imgAdd->setObjectName(QStringLiteral("imgAdd"));
    imgAdd->setPixmap(consult::icons::plus(16, colors::dimText));
    imgAdd->setFixedSize(16, 16);
    imgAdd->setHint(QStringLiteral("查看问诊提示"));
    imgAdd1 = new TClickLabel(this);
    imgAdd1->setObjectName(QStringLiteral("imgAdd1"));
    imgAdd1->setPixmap(consult::icons::plus(16, colors::highlight));
    imgAdd1->setFixedSize(16, 16);
    imgAdd1->setHint(QStringLiteral("点击查看问诊提示"));
    imgAdd1->setCursor(Qt::PointingHandCursor);
    imgHelp = new TClickLabel(this);
    imgHelp->setObjectName(QStringLiteral("imgHelp"));
    imgHelp->setPixmap(consult::icons::picture(16, colors::dimText));
    imgHelp->setFixedSize(16, 16);
    imgHelp->setHint(QStringLiteral("查看舌象图片"));
    imgHelp->setCursor(Qt::PointingHandCursor);
    pnlL = new QWidget(this);
    pnlL->setObjectName(QStringLiteral("pnlL"));
    FillBackground(pnlL, colors::highlight);
    imgAdd->hide();
    imgAdd1->hide();
    imgHelp->hide();
    pnlL->hide();

    connect(lblName, &TClickLabel::clicked, this, [this] { emit nameClicked(this); });
    connect(imgAdd, &TClickLabel::mouseEntered, this, [this] {
        imgAdd1->move(imgAdd->pos());
        imgAdd1->show();
        imgAdd1->raise();
    });
    connect(imgAdd1, &TClickLabel::mouseLeft, imgAdd1, &QWidget::hide);
    connect(imgAdd1, &TClickLabel::clicked, this, [this] { emit followUpClicked(this); });
    connect(imgAdd, &TClickLabel::clicked, this, [this] { emit followUpClicked(this); });
    connect(imgHelp, &TClickLabel::clicked, this, [this] { emit pictureClicked(this); });
    resize(60, kHeight);
}

void TSelSymFra::SetLabel(const QString &text)
{
    lblName->setText(text);
    SetWidth();
}

void TSelSymFra::SetWidth()
{
    lblName->adjustSize();
    const int h = kHeight;
    lblName->move(8, (h - lblName->height()) / 2);
    int right = lblName->x() + lblName->width();
    if (!imgAdd->isHidden()) {
        imgAdd->move(right + 8, (h - imgAdd->height()) / 2);
        imgAdd1->move(imgAdd->pos());
        right = imgAdd->x() + imgAdd->width();
    }
    if (!imgHelp->isHidden()) {
        imgHelp->move(right + 8, (h - imgHelp->height()) / 2);
        right = imgHelp->x() + imgHelp->width();
    }
    resize(right + 8, h);
    pnlL->setGeometry(4, h - 2, width() - 8, 2);
}

void TSelSymFra::setShape(const QColor &shape)
{
    m_shape = shape;
    update();
}

void TSelSymFra::setNameColor(const QColor &color)
{
    SetTextColor(lblName, color);
}

void TSelSymFra::setOutline(const QColor &color)
{
    m_outline = color;
    update();
}

void TSelSymFra::setFollowUp(bool shown)
{
    imgAdd->setVisible(shown);
    pnlL->setVisible(shown);
    if (!shown)
        imgAdd1->hide();
}

void TSelSymFra::setPicture(bool shown)
{
    imgHelp->setVisible(shown);
}

void TSelSymFra::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(m_outline.isValid() ? QPen(m_outline, 1) : QPen(Qt::NoPen));
    p.setBrush(m_shape);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void TSelSymFra::mouseReleaseEvent(QMouseEvent *event)
{
    // A release on the name or the bottom line reaches the chip too (labels
    // leave mouse events to their parent), so the whole chip is one button:
    // one click, one signal, wherever it lands. The images have their own.
    const QPoint at = event->position().toPoint();
    QWidget *under = childAt(at);
    const bool onImage = under && (under == imgAdd || under == imgAdd1 || under == imgHelp);
    if (event->button() == Qt::LeftButton && rect().contains(at) && !onImage) {
        event->accept();
        emit bodyClicked(this);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TSelSymFra::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_deleteMenu)
        return;
    QMenu menu(this);
    menu.setStyleSheet(DarkWidgetSheet());
    QAction *del = menu.addAction(QStringLiteral("删除"));
    if (menu.exec(event->globalPos()) == del)
        emit deleteClicked(this);
}

} // namespace hs
