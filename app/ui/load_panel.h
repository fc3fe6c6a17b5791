#pragma once

#include "app/core/knowledge_loads.h"
#include "app/core/load_status.h"
#include "app/ui/tpanel.h"

#include <functional>

class QLabel;

namespace hs {

class TClickLabel;

// The loading panel of the main window: the progress line and the three
// knowledge loads with their ticks or failure texts; a failed one reloads on a
// click. The loads themselves are run by the main window through `run`.
class TLoadPanel : public TPanel
{
    Q_OBJECT
public:
    using Runner = std::function<KnowledgeLoads::Outcome(LoadKind)>;

    TLoadPanel(Runner run, QWidget *parent);

    QLabel *lblProUpt = nullptr;
    TClickLabel *lblReBaseData = nullptr;
    TClickLabel *lblReHerb = nullptr;
    TClickLabel *lblAI = nullptr;
    TPanel *pnlLoadClose = nullptr;

    // The three loads after the first display; the panel stays while one failed.
    void RunAll();
    void lblReBaseDataClick();
    void lblReHerbClick();
    void lblAIClick();

private:
    void RunLoad(LoadKind kind, bool reload);
    TClickLabel *LoadLabel(LoadKind kind) const;

    Runner m_run;
};

} // namespace hs
