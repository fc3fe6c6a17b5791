#pragma once

#include <QColor>
#include <QWidget>

namespace hs {

// A panel used as a region or a button: a plain background, an optional
// centred caption, a tag and a help-context number, and signals for clicks
// and for the mouse entering and leaving it.
class TPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent = nullptr, const QString &caption = {});

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor &color);
    void setAlignment(Qt::Alignment alignment);
    void setBold(bool bold);
    void setPointSize(int size);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    int helpContext() const { return m_helpContext; }
    void setHelpContext(int value) { m_helpContext = value; }
    QString hint() const { return toolTip(); }
    void setHint(const QString &hint) { setToolTip(hint); }

signals:
    void clicked();
    void pressed();
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_caption;
    QColor m_color;
    QColor m_fontColor;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    int m_tag = 0;
    int m_helpContext = 0;
    bool m_pressed = false;
};

} // namespace hs
