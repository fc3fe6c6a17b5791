#pragma once

#include "data/db/install_settings.h"
#include "data/schema/central_access.h"

#include <QString>

namespace hs {

// PgBouncer in front of the central database, in transaction pooling: many
// desks share a few server connections and keep their clinics' own logins
// (see issuePoolerLogin for how the pooler checks them).
struct PoolerConfig
{
    QString listenAddress = QStringLiteral("127.0.0.1");
    int listenPort = 6432;
    QString folder;             // pgbouncer.ini, userlist.txt, the log and the pid file
    int serverConnections = 20; // per clinic login
    int maxDesks = 2000;
};

// Writes <folder>/pgbouncer.ini and <folder>/userlist.txt for the central
// database of `settings`. The user list holds the pooler's own login only and
// is owner-only; every other login is looked up on the server.
bool writePoolerConfig(const InstallSettings &settings, const DatabaseLogin &pooler,
    const PoolerConfig &config, QString *error);

} // namespace hs
