#pragma once

#include "app/core/login_logic.h"
#include "engine/disease_table.h"
#include "engine/taliease.h"

#include <QObject>
#include <QString>

namespace hs {

// The patient in the bar as typed (trimmed), which the orders and the print
// read: what a box shows now, saved or not.
struct VisitPatient
{
    QString name;
    QString gender; // "男", "女" or what was typed
    QString age;
    QString tel;
};

// The session of the workstation: who signed in for which clinic, the patient
// and visit the doctor works on, whether the bar holds patient details no save
// has written, whether the second herbal order is open, and the knowledge lists
// every subsystem reads. The windows show it and write it through its setters;
// the visit's save, restore and print read it. The requests of the visit
// (save, print, records, clear) go through it, so that a panel asks for them
// without reaching into the window that owns the buttons.
class VisitSession : public QObject
{
    Q_OBJECT
public:
    explicit VisitSession(QObject *parent = nullptr);

    // Sign-in values.
    const QString &ShopId() const { return m_signIn.ShopId; }
    const QString &ShopName() const { return m_signIn.ShopName; }
    const QString &UserId() const { return m_signIn.UserId; }
    const QString &UserName() const { return m_signIn.UserName; }
    void SetSignIn(const SignInValues &values);

    // Current patient (0: none) and visit (empty: none).
    int PatId() const { return m_patId; }
    const QString &outpatNum() const { return m_outpatNum; }
    // Announces patientChanged when either differs, or always (a patient put
    // into the bar again is a new start of the visit for the panels).
    enum class Announce { IfChanged, Always };
    void SetVisit(int patId, const QString &outpatNum, Announce announce = Announce::IfChanged);
    void SetPatId(int patId) { SetVisit(patId, m_outpatNum); }
    void SetOutpatNum(const QString &outpatNum) { SetVisit(m_patId, outpatNum); }

    // The patient's details as the bar shows them now.
    const VisitPatient &patient() const { return m_patient; }
    void SetPatient(const VisitPatient &patient);
    // The bar holds a patient typed or changed and not saved.
    bool patientUnsaved() const { return m_patientUnsaved; }
    void SetPatientUnsaved(bool unsaved);
    // The second herbal order was opened (方剂乙).
    bool secondHerbalOpen() const { return m_secondHerbalOpen; }
    void SetSecondHerbalOpen(bool open);

    // Knowledge lists, filled by the loads at the first display.
    TAlieaseList LstHerbPrice;
    TAlieaseList LstAliases;
    // The syndrome table, loaded once for the scoring.
    DiseaseTable DiseaseStuc;

    // Requests of the visit, answered by whoever is connected.
    void RequestSave() { emit saveRequested(); }
    void RequestPrint(int tab) { emit printRequested(tab); }
    void RequestRecords() { emit recordsRequested(); }
    // The visit was emptied (the bin): the panels clear themselves.
    void Cleared() { emit visitCleared(); }

signals:
    void signedIn();
    // The current patient or visit changed (PatId, outpatNum).
    void patientChanged();
    void patientDetailsChanged();
    void patientUnsavedChanged(bool unsaved);
    void secondHerbalOpenChanged(bool open);
    void saveRequested();
    // The print of a page (1..5 as the order tabs).
    void printRequested(int tab);
    void recordsRequested();
    void visitCleared();

private:
    SignInValues m_signIn;
    int m_patId = 0;
    QString m_outpatNum;
    VisitPatient m_patient;
    bool m_patientUnsaved = false;
    bool m_secondHerbalOpen = false;
};

} // namespace hs
