#include "tests/support/provisioned_install.h"

namespace hs::test {

ProvisionedInstall ProvisionForTest(InstallSettings::Backend backend, InstallSettings requested,
                                    const ProvisionOptions &options)
{
    ProvisionedInstall out;
    if (backend == InstallSettings::Backend::Postgres) {
        out.skipReason = PgTestDatabase::skipReason();
        if (!out.skipReason.isEmpty())
            return out;
        out.pg = std::make_unique<PgTestDatabase>(QStringList());
        if (!out.pg->isValid()) {
            out.error = out.pg->error();
            return out;
        }
        InstallSettings server = out.pg->settings(requested.programDir);
        server.siteBase = requested.siteBase;
        server.keyText.clear();
        requested = server;
    }
    requested.backend = backend;
    const ProvisionResult r = provisionInstallation(requested, options);
    if (!r.ok) {
        out.error = r.error;
        return out;
    }
    out.settings = r.settings;
    out.demo = r.demo;
    return out;
}

} // namespace hs::test
