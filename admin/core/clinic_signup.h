#pragma once

#include "admin/core/admin_outcome.h"

#include <QString>

namespace hs {

class TDMServer;

// What the sign-up window sends.
struct SignUpInput
{
    QString name; // clinic name
    QString addr;
    QString contact; // contact person, the first account's name
    QString tel; // the clinic's telephone, the first account's login name
    QString pwd;
};

// The checks in order: the first failure's message, or empty.
QString ChkSignUp(const SignUpInput &in);

struct SignUpResult
{
    AdminOutcome outcome; // "注册成功", a refusal, or "注册失败"
    int shopId = 0; // the new clinic
};

// Signs a clinic up in one transaction: its row, its first account (type 1,
// every right), the template's acupuncture items and herbal pieces with their
// ids and prices, stock 0 and no supplier. The clinic row is found inside the
// transaction by its (name, telephone), which the schema keeps unique; the
// login name is unique across clinics. Two identical sign-ups at the same
// moment end in one clinic; a failure leaves nothing behind.
SignUpResult SignUpClinic(TDMServer &db, const SignUpInput &in);

} // namespace hs
