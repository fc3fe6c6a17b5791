#pragma once

#include "data/db/install_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hs {

// Reads the settings of the installation in programDir; false (and *error)
// when the folder holds none.
bool loadInstallationSettings(const QString &programDir, InstallSettings *settings, QString *error);

// The places an installation's data live in, in the order the tools treat
// them: "tcm", "ai_tcm", "img", the archives "tcm_<year>" (ascending), "loc".
QStringList installationPlaceOrder(const QStringList &places);

// Places that exist now: files db/<place>.db, or schemas of the central
// database (plus the local file). False and *error when the server cannot be
// reached.
bool existingPlaces(const InstallSettings &settings, QStringList *places, QString *error);

// Central backend: makes sure the database named in the settings exists,
// creating it when the login may. *created tells whether it was made now.
bool ensureServerDatabase(const InstallSettings &settings, bool *created, QString *error);

// Central backend: drops the named schemas with everything in them.
bool dropServerSchemas(const InstallSettings &settings, const QStringList &schemas, QString *error);

struct TableCount
{
    QString place;
    QString table;
    qint64 rows = 0;
};

// Row count of every table of every existing place.
bool countInstallationRows(
    const InstallSettings &settings, QList<TableCount> *counts, QString *error);

// Brings every existing place to the newest schema version; one line per
// place in *report ("tcm: 1 -> 2", "loc: 2 (current)").
bool upgradeInstallation(const InstallSettings &settings, QStringList *report, QString *error);

} // namespace hs
