#pragma once

#include "app/core/visit_draft.h"

#include <QObject>
#include <QString>

namespace hs {

class ConsultationParts;
struct RestoredVisit;
class RxPanels;
class TMainWinFrm;
class VisitSession;

// The visit's own actions over the docked subsystems: saving the consultation
// and its orders into the visit row, printing the order in front, and
// restoring a stored visit into the chips and editors.
class VisitActions : public QObject
{
    Q_OBJECT
public:
    // A child of the main window.
    VisitActions(TMainWinFrm &mw, ConsultationParts &consult, RxPanels &rx);

    // The save button: every order that holds lines, the chips, one fee.
    bool Save();
    // The print button for the page in front (1, 2 herbal; 3 patent; 4 treatment).
    void Print(int tab);
    // GetItems: reads the visit of this clinic first; only a complete read
    // clears the consultation and hands each part to its owner. False (and the
    // screen untouched) when it cannot be read.
    // `table` is this year's visits or a year archive's ("tcm_2025.his_reg_a").
    bool GetItems(const QString &outpatNum, const QString &table = QStringLiteral("tcm.his_reg_a"));
    // Opens a stored visit to treat or to read (GetItems): what it shows is
    // stored, and an earlier visit that is not the current one is remembered,
    // so that a save asks before writing it again as a new visit of today.
    bool OpenVisit(const QString &outpatNum, const QString &table);

    // The screen holds chips or orders that no save has written.
    bool HasUnsavedWork() const;
    // The bin emptied the visit: nothing is unsaved.
    void VisitCleared();

private:
    bool GetItems(const QString &outpatNum, const QString &table, RestoredVisit *read);
    // What a save would read now, without its questions.
    VisitSaveInput Input() const;

    TMainWinFrm &m_mw;
    VisitSession &m_session;
    ConsultationParts &m_consult;
    RxPanels &m_rx;
    VisitDraft m_draft;
};

// The actions of the main window's workstation (null before AttachWorkstation).
VisitActions *Visit(TMainWinFrm &mw);

} // namespace hs
