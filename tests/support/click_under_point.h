#pragma once

#include <QTest>
#include <QWidget>

namespace hs::test {

// A click as a mouse makes it: press and release go to the child under the
// point (QWidget::childAt of the window), not to the widget a test means, so
// a label over a frame gets the click and the frame only what the label leaves.
// Returns the widget that received the click.
inline QWidget *ClickUnderPoint(QWidget *window, const QPoint &at, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *target = window->childAt(at);
    if (!target)
        target = window;
    QTest::mouseClick(target, button, Qt::NoModifier, target->mapFrom(window, at));
    return target;
}

// Clicks the middle of `w` (its text, for a label) through its window.
inline QWidget *ClickOn(QWidget *w, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *window = w->window();
    return ClickUnderPoint(window, w->mapTo(window, w->rect().center()), button);
}

} // namespace hs::test
