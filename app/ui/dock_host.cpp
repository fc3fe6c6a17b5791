#include "app/ui/dock_host.h"

#include "app/ui/colors.h"

#include <QPainter>
#include <QVBoxLayout>

namespace hs {

TDockHost::TDockHost(const QString &placeholder, QWidget *parent)
    : QWidget(parent), m_placeholder(placeholder)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void TDockHost::dock(QWidget *panel)
{
    if (!panel || panel == m_docked)
        return;
    m_docked = panel;
    layout()->addWidget(panel);
    panel->show();
    update();
}

void TDockHost::paintEvent(QPaintEvent *)
{
    if (m_docked || m_placeholder.isEmpty())
        return;
    QPainter p(this);
    p.setFont(fonts::uiFont(10));
    p.setPen(QColor(96, 94, 100));
    p.drawText(rect(), Qt::AlignCenter, m_placeholder);
}

} // namespace hs
