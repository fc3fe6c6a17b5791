#include "app/ui/tpanel.h"

#include "app/ui/colors.h"

#include <QMouseEvent>
#include <QPainter>

namespace hs {

TPanel::TPanel(QWidget *parent, const QString &caption)
    : QWidget(parent), m_caption(caption), m_color(colors::region), m_fontColor(colors::text)
{
    setAttribute(Qt::WA_StyledBackground, false);
    setFont(fonts::uiFont(10));
}

void TPanel::setCaption(const QString &caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    update();
}

void TPanel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void TPanel::setFontColor(const QColor &color)
{
    m_fontColor = color;
    update();
}

void TPanel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void TPanel::setBold(bool bold)
{
    QFont f = font();
    f.setBold(bold);
    setFont(f);
    update();
}

void TPanel::setPointSize(int size)
{
    QFont f = font();
    f.setPointSize(size);
    setFont(f);
    update();
}

void TPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_color);
    if (!m_caption.isEmpty()) {
        p.setPen(m_fontColor);
        p.setFont(font());
        const QRect r = (m_alignment & Qt::AlignLeft) ? rect().adjusted(8, 0, 0, 0) : rect();
        p.drawText(r, int(m_alignment), m_caption);
    }
}

void TPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        emit pressed();
    }
    QWidget::mousePressEvent(event);
}

void TPanel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void TPanel::enterEvent(QEnterEvent *event)
{
    emit mouseEntered();
    QWidget::enterEvent(event);
}

void TPanel::leaveEvent(QEvent *event)
{
    emit mouseLeft();
    QWidget::leaveEvent(event);
}

} // namespace hs
