#include "app/ui/window_dragger.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace hs {

WindowDragger::WindowDragger(QWidget *window) : QObject(window), m_window(window) {}

void WindowDragger::watch(QWidget *handle)
{
    if (handle)
        handle->installEventFilter(this);
}

bool WindowDragger::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window || !m_enabled)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            break;
        QWindow *handle = m_window->windowHandle();
        if (handle && handle->startSystemMove()) {
            m_following = false;
            return false;
        }
        m_following = true;
        m_offset = me->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (m_following && (me->buttons() & Qt::LeftButton))
            m_window->move(me->globalPosition().toPoint() - m_offset);
        break;
    }
    case QEvent::MouseButtonRelease:
        m_following = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace hs
