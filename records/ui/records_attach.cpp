#include "records/ui/records_attach.h"

#include "app/core/app_env.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tclick_label.h"
#include "data/db/visit_archives.h"
#include "data/text/clock.h"
#include "records/ui/pat_med_frm.h"
#include "records/ui/reg_list_frm.h"

#include <QAction>
#include <QTimer>

namespace hs {

RecordsAttachment::RecordsAttachment(TMainWinFrm &mw)
    : QObject(&mw)
    , m_mw(mw)
{
    setObjectName(QStringLiteral("records"));
}

TRegListFrm *RecordsAttachment::regList()
{
    if (!m_regList) {
        m_regList = new TRegListFrm(m_mw, &m_mw);
        connect(m_regList, &TRegListFrm::openVisitRequested, this, &RecordsAttachment::OpenVisit);
        connect(m_regList, &TRegListFrm::historyRequested, this, &RecordsAttachment::OpenHistory);
    }
    return m_regList;
}

TPatMedFrm *RecordsAttachment::patMed()
{
    if (!m_patMed) {
        m_patMed = new TPatMedFrm(m_mw, &m_mw);
        connect(m_patMed, &TPatMedFrm::importRequested, this, [this](const QString &num, int year) {
            emit importRequested(num, VisitTableOf(year));
        });
    }
    return m_patMed;
}

void RecordsAttachment::ShowRegList()
{
    TRegListFrm *list = regList();
    // At the top right of the main window, over the results.
    const QRect area = m_mw.geometry();
    list->move(qMax(area.left(), area.right() - 1060), area.top() + 60);
    list->show();
    list->raise();
    list->tmr1->start();
}

void RecordsAttachment::ShowPatMed()
{
    if (m_mw.session().PatId() == 0)
        return; // the main window says "未选择客户"
    TPatMedFrm *w = patMed();
    w->move(m_mw.geometry().center() - w->rect().center());
    w->Open(m_mw.session().PatId(), m_mw.session().outpatNum());
}

void RecordsAttachment::ShowRowPatient(const VisitListRow &row, bool registered)
{
    PatTileData pat;
    pat.PatId = row.PatId;
    pat.Name = row.Name;
    pat.Gender = row.Gender;
    pat.Age = row.Age;
    pat.Tel = row.Tel;
    pat.Address = row.address;
    // Only a visit of today by the signed-in user becomes the visit the next
    // save writes into; any other opens to be read, with no current visit.
    const bool current = registered
        || MayBecomeCurrent(row.year, row.wrDate, row.DrId, m_mw.session().UserId(), m_mw.env().clock->today());
    m_mw.ShowPatient(pat, current ? row.OutpatNum : QString());
}

void RecordsAttachment::OpenVisit(const VisitListRow &row, bool registered)
{
    ShowRowPatient(row, registered);
    emit visitOpened(row.OutpatNum, VisitTableOf(row.year), !m_mw.session().outpatNum().isEmpty());
}

void RecordsAttachment::OpenHistory(const VisitListRow &row)
{
    ShowRowPatient(row, false);
    TPatMedFrm *w = patMed();
    w->move(m_mw.geometry().center() - w->rect().center());
    w->Open(row.PatId, row.OutpatNum);
}

RecordsAttachment *AttachRecords(TMainWinFrm &mw)
{
    auto *a = new RecordsAttachment(mw);
    for (QAction *item : { mw.MenuAction("nRegList"), mw.MenuAction("nUser1") })
        QObject::connect(item, &QAction::triggered, a, &RecordsAttachment::ShowRegList);
    QObject::connect(&mw.session(), &VisitSession::recordsRequested, a, &RecordsAttachment::ShowPatMed);
    return a;
}

} // namespace hs
