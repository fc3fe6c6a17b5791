#pragma once

#include "admin/core/admin_outcome.h"

#include <QList>
#include <QString>

namespace hs {

class TDMServer;

// One row of the staff grid. The password is never read: the staff page
// sets one but never shows one.
struct StaffRow
{
    QString id;
    QString name;
    QString gender;
    QString userid; // the login name, a mobile number
    QString address;
    QString fee;
    QString power;
    QString per;
    QString role;
    bool owner = false; // the clinic's first account (type 1)
};

// One row of the commission grid: range start, range end, percentage.
struct PerRow
{
    QString from;
    QString to;
    QString percent;

    bool complete() const { return !from.isEmpty() && !to.isEmpty() && !percent.isEmpty(); }
};

// `per`: the complete rows, each its three cells joined by ",", rows by "|".
QString PerText(const QList<PerRow> &rows);
QList<PerRow> ParsePer(const QString &per);

// What the staff page saves.
struct StaffInput
{
    int editId = 0; // 0: a new account
    QString name;
    QString gender;
    QString tel; // login name; not changed by an update
    QString pwd; // empty on an update: the password stays
    QString fee;
    QString power;
    QList<PerRow> per;
    QString role;
    // The signed-in account saving: only the clinic's owner sets the
    // owner's password (the password dialog is the owner's own way).
    QString editorId;
};

// The checks of a staff save in order: the first failure's message, or empty.
QString ChkStaff(const StaffInput &in);

// The clinic's staff, by id; false when the query failed.
bool GetUser(TDMServer &db, const QString &shopId, QList<StaffRow> *rows);

// Checks, then inserts a new account (its login name unused in every clinic)
// or updates the one row of (editId, shopId). "保存成功", "手机号码重复" or
// "保存失败".
AdminOutcome SaveStaff(TDMServer &db, const QString &shopId, const QString &shopName,
                       const StaffInput &in);

} // namespace hs
