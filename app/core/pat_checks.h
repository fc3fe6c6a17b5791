#pragma once

#include <QString>
#include <QVariant>

namespace hs {

// The five boxes of the patient bar as typed.
struct PatInput
{
    QString name;
    QString gender;
    QString age;
    QString tel;
    QString address;
};

// The save checks in order; the first failure's message or an empty text.
// An empty age becomes "0" before it is checked.
QString ChkPatInfo(PatInput &in);

// The check of one box, as ChkPatInfo runs it; the message or an empty text.
// The patient bar's Enter key moves on only from a box that passes.
QString ChkPatName(const QString &name);
QString ChkPatGender(const QString &gender);
QString ChkPatTel(const QString &tel);
QString ChkPatAge(const QString &age);
QString ChkPatAddress(const QString &address);

// Gender guessed from how a new patient was addressed; empty when the name
// says nothing.
QString GuessGender(const QString &name);

// Exactly four ASCII digits: the phone box then searches by the last digits.
bool IsTel1Query(const QString &trimmedTel);

// The last four characters of the trimmed phone text as the number stored in
// pat.tel1; a null integer when they are not digits.
QVariant Tel1Of(const QString &tel);

} // namespace hs
