#pragma once

#include "data/schema/provision.h"

#include <QString>

namespace hs {

class PlaceDb;

// What a new clinic is made of, as the administrator gives it.
struct NewClinic
{
    QString name;
    QString contactName;
    QString tel; // also the first account's login name (a mobile number)
    QString address;
};

// Writes a clinic as a sign-up does, in one transaction on the clinic data
// `tcm`: its row, its first account (the contact person, login = the
// telephone, type 1, a password made at random) and the template clinic's
// whole catalogue. *account gets the clinic id and the sign-in, the password
// to be shown once. False (and *error) leaves nothing behind.
bool CreateClinic(PlaceDb &tcm, const NewClinic &clinic, DemoAccount *account, QString *error);

} // namespace hs
