#pragma once

#include "data/text/money.h"

#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <functional>

namespace hs {

class Clock;
class MessageSink;
class TDMServer;

Q_DECLARE_LOGGING_CATEGORY(lcVisitSave)

// One order of the visit as its editor hands it over.
struct VisitOrderPart
{
    // The editor's check before saving (ChkDosage): empty when the order may be
    // saved, otherwise the message that stops the save.
    QString check;
    // The order record text (GetSQL1): the order digit, "|", the entries; empty
    // when the editor holds no counted line.
    QString record;
    // The order's amount, exact, computed from its lines.
    Money fee;
};

// One "仍然使用" of the prescription's safety confirmation: who, when, what.
struct VisitOverride
{
    QDateTime at;
    QString userId;
    QString userName;
    QString finding; // the finding with its rule: "【十八反】甘草与甘遂相反（十八反）"
};

// Everything a visit save reads, copied from the windows by the caller.
struct VisitSaveInput
{
    // Sign-in values.
    QString shopId;
    QString userId;

    // Patient bar: unsaved details (its save button is showing), the name box,
    // the current patient and visit (empty: none yet).
    bool patientUnsaved = false;
    QString patName;
    int patId = 0;
    QString outpatNum;

    // Consultation: GetMed's symIds and GetMed_1's tcmDisease.
    QString symIds;
    QString tcmDisease;

    // The orders, whatever tab is showing: an editor that holds lines is saved.
    VisitOrderPart herbal1; // "1|…"
    VisitOrderPart herbal2; // "2|…"
    VisitOrderPart patent; // "3|…"
    VisitOrderPart treatment; // "4|…"

    // An earlier day's visit shown now, opened to be read (no current visit):
    // its date; invalid otherwise.
    QDate shownEarlier;
    // Asked, when set, before a save writes a new visit of today in place of an
    // earlier day's visit (the one shown, or a current visit found to be of an
    // earlier day), with SaveAsNewVisitQuestion's text; false stops the save
    // without a further message, and the earlier visit is never touched.
    std::function<bool(const QString &question)> confirmNewVisit;

    // Asked once after the orders' own checks, when set: the safety findings of
    // the orders (the confirmation lists them). False stops the save without a
    // further message: the doctor chose to go back and change the orders.
    std::function<bool()> confirmFindings;
    // Read after the confirmation: the overrides not stored yet. Once the visit row
    // is written they go into visit_override under its number, and overridesStored
    // is told how many were stored (all or none).
    std::function<QList<VisitOverride>()> pendingOverrides;
    std::function<void(qsizetype)> overridesStored;
};

struct VisitSaveResult
{
    enum class Outcome {
        Refused, // a check stopped it; nothing written
        Updated, // the current visit row holds the consultation now
        Inserted, // a new visit row was written (no current visit before)
        SavedAsNew, // the current visit is of an earlier day: a new row of today
        Failed, // nothing written: "保存失败，重新保存"
    };
    Outcome outcome = Outcome::Refused;
    QString outpatNum; // the visit to make current: the new number after an insert
    QString prContent;
    qint64 fee = 0;
    QString message; // the text shown

    bool saved() const
    {
        return outcome == Outcome::Updated || outcome == Outcome::Inserted
            || outcome == Outcome::SavedAsNew;
    }
};

// The visit's prescription text: herbal 1, herbal 2 and treatment joined by
// "&" (both "&" always stand, so a visit without orders stores "&&"), then, when
// there are patent medicines, "&" and their part. Readers take each part by its
// first character, so the patent part after the treatment reads back wherever
// it stands, and visits without patent medicines keep the three-part text.
QString ComposePrContent(const VisitSaveInput &input);

// The visit save. Checks, in order, each stopping with its message: unsaved
// patient details "客户信息未保存"; no patient "未选择客户"; no selection
// "病史未录入"; each order's own check (herbal 1, herbal 2, patent medicines,
// treatment); an order text that cannot be stored; the safety confirmation.
// Then writes tcmDisease, symIds, prContent and the fee (rounded once):
//  - with a current visit: one statement updates the row of this clinic, this
//    visit number and this patient, registered today; exactly one row must
//    change. A visit of an earlier day is never overwritten: the save becomes
//    a new visit of today (its number is returned to become current). A row
//    that is gone, of another clinic or of another patient is not written.
//  - without one: a new row under a fresh unique number (CreateVisitRow).
// Success shows "处方保存成功" (or, for an earlier day's visit, a text naming
// the new visit), failure "保存失败，重新保存"; the caller keeps its visit
// number unless the result gives a new one.
VisitSaveResult SaveVisit(
    TDMServer &db, MessageSink &sink, const Clock &clock, const VisitSaveInput &input);

} // namespace hs
