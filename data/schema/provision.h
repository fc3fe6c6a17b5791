#pragma once

#include "data/db/program_version.h"
#include "data/db/install_settings.h"
#include "data/schema/knowledge_import.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace hs {

struct ProvisionOptions
{
    QString knowledgeDir; // knowledge files to load; empty: the tables stay empty
    bool demo = false; // also a demo clinic with one account
    bool force = false; // replace an existing installation; its data are lost
    // Central backend only: the database is set up already (another
    // workstation's init); write only this workstation's files.
    bool join = false;
    QList<int> archiveYears; // tcm_<year> visit archives; empty: the previous year
    QDate today; // invalid: the current date
    QString programVersion; // version row and set.ini; empty: this build's version
};

// The demo clinic's sign-in, returned once; the password is made at random.
struct DemoAccount
{
    int shopId = 0;
    QString shopName;
    QString userId; // the login name, a mobile number
    QString password;
    QString name;
    // Central database: the clinic's own database login for its workstations
    // (see central_access.h); empty on the embedded database.
    QString dbLogin;
    QString dbPassword;
};

struct ProvisionResult
{
    bool ok = false;
    QString error; // why not, in plain words, for the person installing
    InstallSettings settings; // as written to db/hengsu.conf, key included
    std::optional<DemoAccount> demo;
    KnowledgeImportResult knowledge;
    QStringList notes;
};

// Creates an installation in settings.programDir: db/, db/hengsu.conf
// (owner-only; a fresh key text unless settings.keyText holds one), db/set.ini,
// the tables of every place (SQLite files in db/ or schemas of the central
// database), the knowledge data, the template clinic 1 and, with demo, a demo
// clinic whose catalogue is copied from clinic 1 the way a sign-up copies it.
// An existing installation is left alone unless options.force is set. On
// failure whatever this call created is removed again.
//
// Tests make their installations with this, e.g.
//   InstallSettings s; s.programDir = tempDir.path();
//   ProvisionOptions o; o.knowledgeDir = defaultKnowledgeDir(); o.demo = true;
//   ProvisionResult r = provisionInstallation(s, o);  // r.ok, r.settings, r.demo
ProvisionResult provisionInstallation(
    const InstallSettings &settings, const ProvisionOptions &options);

} // namespace hs
