#pragma once

#include <QLabel>

namespace hs {

// A label or picture that acts as a button: click, double click, and the
// mouse entering and leaving it. Tag and help-context as on the panels.
class TClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TClickLabel(QWidget *parent = nullptr, const QString &text = {});

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    QString hint() const { return toolTip(); }
    void setHint(const QString &hint) { setToolTip(hint); }

signals:
    void clicked();
    void doubleClicked();
    void pressed();
    void mouseEntered();
    void mouseLeft();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int m_tag = 0;
    bool m_pressed = false;
};

} // namespace hs
