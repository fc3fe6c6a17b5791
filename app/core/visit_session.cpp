#include "app/core/visit_session.h"

namespace hs {

VisitSession::VisitSession(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("VisitSession"));
}

void VisitSession::SetSignIn(const SignInValues &values)
{
    m_signIn = values;
    m_signIn.waitSeconds = 0;
    emit signedIn();
}

void VisitSession::SetVisit(int patId, const QString &outpatNum, Announce announce)
{
    if (announce == Announce::IfChanged && patId == m_patId && outpatNum == m_outpatNum)
        return;
    m_patId = patId;
    m_outpatNum = outpatNum;
    emit patientChanged();
}

void VisitSession::SetPatient(const VisitPatient &patient)
{
    if (patient.name == m_patient.name && patient.gender == m_patient.gender
        && patient.age == m_patient.age && patient.tel == m_patient.tel)
        return;
    m_patient = patient;
    emit patientDetailsChanged();
}

void VisitSession::SetPatientUnsaved(bool unsaved)
{
    if (unsaved == m_patientUnsaved)
        return;
    m_patientUnsaved = unsaved;
    emit patientUnsavedChanged(unsaved);
}

void VisitSession::SetSecondHerbalOpen(bool open)
{
    if (open == m_secondHerbalOpen)
        return;
    m_secondHerbalOpen = open;
    emit secondHerbalOpenChanged(open);
}

} // namespace hs
