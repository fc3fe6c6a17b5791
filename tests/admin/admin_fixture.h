#pragma once

#include "data/db/dmserver.h"
#include "data/db/install_settings.h"
#include "data/text/cipher.h"
#include "tests/support/pg_test_database.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_program_dir.h"

#include <QStringList>
#include <QVariantList>

#include <memory>
#include <string>

namespace hs::test {

// A provisioned installation (tables at the newest schema, template clinic 1,
// no knowledge) on either backend, with a small template catalogue: three
// acupuncture items and one physiotherapy item, three herbal pieces and one
// patent medicine.
class AdminFixture
{
public:
    using Backend = InstallSettings::Backend;

    explicit AdminFixture(Backend backend);
    ~AdminFixture();

    QString skipReason() const { return m_skipReason; }
    bool isValid() const { return m_error.isEmpty() && m_skipReason.isEmpty(); }
    QString error() const { return m_error; }

    // Runs a statement with values bound in order to ":v0", ":v1", ...
    bool exec(const QString &sql, const QVariantList &values = {});
    // Rows of a query, each row's values joined by "|".
    QStringList rows(const QString &sql, const QVariantList &values = {});
    QString value(const QString &sql, const QVariantList &values = {});

    // A clinic row; its id.
    int addClinic(const QString &name, const QString &tel);
    // An account with `pwd` stored as given; its id.
    int addUser(int shopId, const QString &userid, const QString &storedPwd, int type = 0,
                const QString &power = {});

    TempProgramDir dir;
    InstallSettings settings;
    RecordingSink sink;
    std::unique_ptr<TDMServer> db;
    std::unique_ptr<Cipher> cipher;

private:
    std::unique_ptr<PgTestDatabase> m_pg;
    QString m_skipReason;
    QString m_error;
};

std::string str(const QString &text);

} // namespace hs::test
