#include "app/ui/window_dragger.h"

#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace hs {

namespace {

// A button panel, a picture button or a control that takes the focus, between
// the widget under the pointer and the handle it sits on.
bool OnControl(const QWidget *hit, const QWidget *handle)
{
    for (const QWidget *w = hit; w && w != handle; w = w->parentWidget()) {
        if (qobject_cast<const TPanel *>(w) || qobject_cast<const TClickLabel *>(w)
            || (w->focusPolicy() & Qt::ClickFocus))
            return true;
    }
    return false;
}

} // namespace

WindowDragger::WindowDragger(QWidget *window) : QObject(window), m_window(window) {}

void WindowDragger::watch(QWidget *handle)
{
    if (!handle)
        return;
    handle->installEventFilter(this);
    m_handles.append(handle);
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
        // Passed on from a control on the handle: the control's own press.
        const auto *on = static_cast<QWidget *>(watched);
        const QWidget *hit = on->childAt(me->position().toPoint());
        if (hit && !m_handles.contains(hit) && OnControl(hit, on))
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
