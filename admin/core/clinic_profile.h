#pragma once

#include <QByteArray>
#include <QString>

namespace hs {

class TDMServer;

struct ClinicProfile
{
    QString name;
    QString contact;
    QString tel;
    QString address;
};

// The signed-in clinic's row; false when it could not be read.
bool GetClinicProfile(TDMServer &db, const QString &shopId, ClinicProfile *out);

enum class LicenceRead {
    Picture, // *bytes holds the stored picture
    None, // no picture, or one of 100 bytes or less
    Failed,
};

// The business licence picture of the clinic from the picture catalogue.
LicenceRead GetLicencePicture(TDMServer &db, const QString &shopId, QByteArray *bytes);

} // namespace hs
