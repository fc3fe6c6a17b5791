#pragma once

#include "app/core/lit_search.h"
#include "app/ui/tpanel.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace hs {

struct AppEnv;

// The literature search of the top bar: the box `edtS` (this panel is its
// frame `pnlSBox`) and the result list `pnlS1` floating over the main window;
// a double-click opens the page of the knowledge site.
class TLitSearchBox : public TPanel
{
    Q_OBJECT
public:
    TLitSearchBox(const AppEnv &env, QWidget *parent, QWidget *overlay);

    QLineEdit *edtS = nullptr;
    TPanel *pnlS1 = nullptr;
    QListWidget *lstS1 = nullptr;
    QLabel *lblSNote = nullptr;
    TPanel *pnlSClose = nullptr;

    // The searchable names, rebuilt from the alias list after each load.
    void SetIndex(QList<LitEntry> index) { m_litIndex = std::move(index); }
    const QList<LitEntry> &litIndex() const { return m_litIndex; }

    void edtSChange();
    void lstS1DblClick(QListWidgetItem *item);
    void pnlSCloseClick();
    // Places the box (width sw) and its list under it.
    void Layout(int x, int y, int sw);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const AppEnv &m_env;
    QList<LitEntry> m_litIndex;
};

} // namespace hs
