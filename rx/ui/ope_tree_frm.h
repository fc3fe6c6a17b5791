#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace hs {

class TOpe_MFrm;
class TPanel;
namespace rx {
struct RxContext;
}

// The treatment set picker "针灸方案": a tree of departments and diseases
// whose leaves are ready-made sets; a double click on a set replaces the
// order with it (asking first when the order holds treatments).
class TOpeTreeFrm : public QWidget
{
    Q_OBJECT
public:
    TOpeTreeFrm(rx::RxContext &ctx, TOpe_MFrm &order, QWidget *parent = nullptr);

    TPanel *pnlAITit = nullptr;
    QTreeWidget *tvOpe = nullptr;
    QLabel *lblHint = nullptr;
    QTimer *tmr1 = nullptr;

    std::function<int()> patId;                      // 0: no patient chosen
    std::function<bool(const QString &text)> ask;    // OK/Cancel question

    void Init();
    // The tree text: one node per line, its level in leading tabs.
    void SetTree(const QString &text);
    void tmr1Timer();
    void tvOpeDblClick(QTreeWidgetItem *node);

signals:
    // A set was put on the order: the consultation shows its disease
    // (a chip of class "11" with the set's id and the node's text).
    void diseaseChosen(const QString &id, const QString &name);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    rx::RxContext &m_ctx;
    TOpe_MFrm &m_order;
    bool m_loaded = false;
};

} // namespace hs
