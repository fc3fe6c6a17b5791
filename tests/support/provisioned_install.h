#pragma once

#include "data/db/install_settings.h"
#include "data/schema/provision.h"
#include "tests/support/pg_test_database.h"

#include <memory>
#include <optional>

namespace hs::test {

// An installation provisioned for a test: on SQLite in requested.programDir,
// on PostgreSQL in a throw-away database (kept alive by `pg`). skipReason is
// set when the PostgreSQL server is not configured (and the run allows it),
// error when anything failed; settings are those of the new installation.
struct ProvisionedInstall
{
    InstallSettings settings;
    std::optional<DemoAccount> demo; // with options.demo
    std::unique_ptr<PgTestDatabase> pg;
    QString skipReason;
    QString error;
    bool ok() const { return skipReason.isEmpty() && error.isEmpty(); }
};

ProvisionedInstall ProvisionForTest(InstallSettings::Backend backend, InstallSettings requested,
                                    const ProvisionOptions &options = {});

} // namespace hs::test
