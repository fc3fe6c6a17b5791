#pragma once

#include <QObject>
#include <QPoint>
#include <QList>
#include <QPointer>

class QWidget;

namespace hs {

// Drags a frameless window by the widgets it watches: the system move where
// the platform offers one, else by following the mouse. A press on a control
// that sits on a handle (a close or maximise button on a title bar) is that
// control's click, never a drag: the system move would swallow its release.
class WindowDragger : public QObject
{
    Q_OBJECT
public:
    explicit WindowDragger(QWidget *window);

    void watch(QWidget *handle);
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QList<const QWidget *> m_handles; // compared only, never followed
    bool m_enabled = true;
    bool m_following = false;
    QPoint m_offset;
};

} // namespace hs
