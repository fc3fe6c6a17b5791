#pragma once

#include "app/core/visit_save.h"

#include <QDate>
#include <QString>

namespace hs {

// The visit on the screen against what is stored: whether it holds work that
// no save has written, and whether it shows an earlier day's visit that a save
// would write again as a new visit of today. The content compared is what a
// save would write (chips, diagnoses, orders with their doses, usage and
// prices), so going back to the saved state is no change.
class VisitDraft
{
public:
    // What a save of `in` would write, as one text; empty when the visit holds
    // nothing (no chip, no order).
    static QString ContentOf(const VisitSaveInput &in);

    // The screen shows stored (or cleared) content now: after a save, after a
    // stored visit was opened, after the bin.
    void MarkStored(const QString &content);
    // True when `content` (the screen now) differs from the last stored one.
    bool Unsaved(const QString &content) const { return content != m_stored; }

    // An earlier visit opened to be read (a save writes a new visit of today):
    // its date; an invalid date when the screen shows no such visit.
    void SetShownEarlier(const QDate &visitDate) { m_shownEarlier = visitDate; }
    QDate ShownEarlier() const { return m_shownEarlier; }

private:
    QString m_stored;
    QDate m_shownEarlier;
};

// The question before a save writes the content of an earlier day's visit as
// a new visit of today.
QString SaveAsNewVisitQuestion(const QDate &earlierDate);

// The questions before the screen's unsaved work is thrown away.
QString CloseWithUnsavedQuestion();
QString ClearWithUnsavedQuestion();

} // namespace hs
