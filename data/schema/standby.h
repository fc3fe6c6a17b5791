#pragma once

#include "data/db/install_settings.h"

#include <QString>

namespace hs {

// A standby of the central server by PostgreSQL's streaming replication, with
// synchronous commit: the primary reports a commit (a visit saved) only once
// the standby has it too. When the primary dies the standby is promoted
// (pg_ctl promote) and the desks, which list both servers, go on with it.
struct StandbyOptions
{
    QString dataDir;   // the standby's data folder, new or empty, on this machine
    int port = 5433;   // the port the standby listens on
    QString name = QStringLiteral("hengsu_standby"); // its name in the primary's list
    QString binDir;    // PostgreSQL's programs; empty: the newest below /usr/lib/postgresql
};

// From the administrator's installation (`settings`, a superuser of the
// primary): gives the replication login <db>_replica a fresh password, copies
// the primary into dataDir (pg_basebackup -R, which also writes how the
// standby follows the primary), starts the standby (run as the user
// "postgres" when this runs as root), waits until it streams, then makes the
// primary wait for it on every commit. A standby that never streams leaves
// the primary as it was.
bool setUpStandby(const InstallSettings &settings, const StandbyOptions &options, QString *error);

// The folder of PostgreSQL's programs: the newest below /usr/lib/postgresql.
QString postgresBinDir();

} // namespace hs
