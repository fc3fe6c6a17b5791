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

// Limits shared by the patient bar and the registration window.
inline constexpr int kPatNameMin = 2;
inline constexpr int kPatNameMax = 16;
inline constexpr int kPatAgeMax = 120;
inline constexpr int kPatAddressMax = 60;

// The save checks in order; the first failure's message or an empty text.
// An empty age becomes "0" before it is checked. `genderMessage` is the
// window's own words for a missing gender (the patient bar types it, the
// registration window ticks it).
QString ChkPatInfo(PatInput &in,
                   const QString &genderMessage = QStringLiteral("性别填写错误"));

// The check of one box, as ChkPatInfo runs it; the message or an empty text.
// The patient bar's Enter key moves on only from a box that passes.
QString ChkPatName(const QString &name);
QString ChkPatGender(const QString &gender,
                     const QString &message = QStringLiteral("性别填写错误"));
QString ChkPatTel(const QString &tel);
QString ChkPatAge(const QString &age);
QString ChkPatAddress(const QString &address);

// A phone number as stored: 7, 8 or 11 digits (after trimming).
bool IsValidTel(const QString &tel);

// Gender guessed from how a new patient was addressed; empty when the name
// says nothing.
QString GuessGender(const QString &name);

// Only ASCII letters: the name box then searches by pinyin initials too, as
// every other search of the program does ("wxy" finds 王秀英).
bool IsInitialsQuery(const QString &trimmedName);
// The name starts with the typed text, or its pinyin initials start with the
// typed letters (upper or lower case).
bool NameMatchesQuery(const QString &name, const QString &typed);

// The option category "妇科" is offered for every patient but a man.
bool OffersGynecology(const QString &gender);

// Exactly four ASCII digits: the phone box then searches by the last digits.
bool IsTel1Query(const QString &trimmedTel);

// The last four characters of the trimmed phone text as the number stored in
// pat.tel1; a null integer when they are not digits.
QVariant Tel1Of(const QString &tel);

} // namespace hs
