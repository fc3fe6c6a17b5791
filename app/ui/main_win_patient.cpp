#include "app/ui/main_win_frm.h"

#include "patients/pat_checks.h"
#include "app/ui/dock_host.h"
#include "app/ui/patient_bar.h"
#include "app/ui/tpanel.h"

#include <QLineEdit>
#include <QStackedWidget>

namespace hs {

QString TMainWinFrm::PatName() const
{
    return pnlPatInfo->edtPatName->text().trimmed();
}

QString TMainWinFrm::PatGender() const
{
    return pnlPatInfo->edtGender->text().trimmed();
}

QString TMainWinFrm::PatAge() const
{
    return pnlPatInfo->edtAge->text().trimmed();
}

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
    const bool offered = OffersGynecology(PatGender());
    pnlTit7->setVisible(offered);
    if (!offered && pg->currentWidget() == tsGynecology)
        pnlTitClick(pnlTit4);
}

void TMainWinFrm::ClearPatList()
{
    pnlPatInfo->ClearPatList();
}

} // namespace hs
