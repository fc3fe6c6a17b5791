#pragma once

#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace hs::test {

// A click as the pointer makes it: sent to the top-level window at the point,
// so it lands on the child under it (QWidget::childAt), is passed on to the
// parents that do not take it, and the release goes to the widget that got
// the press. The widget's window must be shown. `pos` is in the widget's own
// coordinates (its centre when null).
inline void PointerClick(QWidget *widget, QPoint pos = {})
{
    if (pos.isNull())
        pos = widget->rect().center();
    QWidget *top = widget->window();
    const QPoint at = widget->mapTo(top, pos);
    QWindow *handle = top->windowHandle();
    QTest::mouseMove(handle, at);
    QTest::mouseClick(handle, Qt::LeftButton, {}, at);
}

// The widget a click at this point of `widget` lands on.
inline QWidget *PointerTarget(QWidget *widget, QPoint pos = {})
{
    if (pos.isNull())
        pos = widget->rect().center();
    QWidget *top = widget->window();
    return top->childAt(widget->mapTo(top, pos));
}

} // namespace hs::test
