#pragma once

#include <QObject>
#include <QString>

namespace hs {

class TMainWinFrm;
class TPatMedFrm;
class TRegListFrm;
struct VisitListRow;

// The record windows as the main window reaches them: the menu items
// "就诊记录" (nRegList, nUser1) open the visit list, the button "查看以往病历"
// (imgBtnBL) the record history of the patient in the bar.
//
// What these windows open goes to the consultation through two signals that
// the visit restore connects to:
//  - visitOpened: a visit was opened from the visit list; the patient is in
//    the bar already. `table` is where its row lives ("tcm.his_reg_a" or
//    "tcm_<year>.his_reg_a"); `current` tells whether it became the main
//    window's current visit (a visit of today registered by the signed-in
//    user) or opens to be read only (outpatNum was emptied, so a save makes
//    a new visit and never overwrites this one).
//  - importRequested: the record history asks to copy a visit's items and
//    orders into the consultation open now; the current visit is unchanged.
class RecordsAttachment : public QObject
{
    Q_OBJECT
public:
    explicit RecordsAttachment(TMainWinFrm &mw);

    TRegListFrm *regList(); // created on first use
    TPatMedFrm *patMed(); // created on first use

    // The main window's menu item: the list re-initialised with today's visits.
    void ShowRegList();
    // The main window's record button (it refuses itself when no patient is
    // current): the record history of the patient in the bar.
    void ShowPatMed();
    // A row of the visit list opened for treatment or for the record history.
    // `registered`: the visit the signed-in user has just registered.
    void OpenVisit(const VisitListRow &row, bool registered);
    void OpenHistory(const VisitListRow &row);

signals:
    void visitOpened(const QString &outpatNum, const QString &table, bool current);
    void importRequested(const QString &outpatNum, const QString &table);

private:
    void ShowRowPatient(const VisitListRow &row, bool registered);

    TMainWinFrm &m_mw;
    TRegListFrm *m_regList = nullptr;
    TPatMedFrm *m_patMed = nullptr;
};

// Creates the wiring (windows are made on first use) and returns it; the
// main window owns it.
RecordsAttachment *AttachRecords(TMainWinFrm &mw);

} // namespace hs
