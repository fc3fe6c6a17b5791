#pragma once

#include <QWidget>

namespace hs {

// A region or page into which a panel of another part of the program docks,
// filling it. Until one does, it shows a faint caption of what belongs there.
class TDockHost : public QWidget
{
    Q_OBJECT
public:
    explicit TDockHost(const QString &placeholder, QWidget *parent = nullptr);

    // Docks the panel, filling the host; the host takes it as a child.
    void dock(QWidget *panel);
    QWidget *docked() const { return m_docked; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_placeholder;
    QWidget *m_docked = nullptr;
};

} // namespace hs
