#include "app/ui/main_win_frm.h"

#include "patients/pat_checks.h"
#include "app/ui/dock_host.h"
#include "app/ui/patient_bar.h"
#include "app/ui/tpanel.h"

#include <QLineEdit>
#include <QStackedWidget>

namespace hs {

void TMainWinFrm::ShowPatient(const PatTileData &pat, const QString &visitNum)
{
    pnlPatInfo->ShowPatient(pat, visitNum);
}

void TMainWinFrm::ClearPatInfo()
{
    pnlPatInfo->ClearPatInfo();
}

void TMainWinFrm::SetGynecologyOffer()
{
    const bool offered = OffersGynecology(m_session->patient().gender);
    pnlTit7->setVisible(offered);
    if (!offered && pg->currentWidget() == tsGynecology)
        pnlTitClick(pnlTit4);
}

void TMainWinFrm::ClearPatList()
{
    pnlPatInfo->ClearPatList();
}

} // namespace hs
