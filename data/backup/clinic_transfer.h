#pragma once

#include "data/backup/sqlite_snapshot.h"
#include "data/db/install_settings.h"

#include <QList>
#include <QString>

#include <functional>

namespace hs {

// One clinic's rows moved between two installations (the central server and
// a standalone embedded one): its shop row, staff, patients, visits of every
// year with their archives, catalogue, treatment prices and picture.

struct TransferOptions
{
    int shopId = 0;
    std::function<void(const QString &)> progress; // a line now and then on long runs
    int batchSize = 2000;
};

struct TransferResult
{
    bool ok = false;
    QString error;
    QList<TableRows> copied; // "tcm.pat", rows; checked against the source afterwards
    qint64 visits = 0;
};

// Copies the clinic from `from` into `to` in one transaction: refused when
// `to` has any row of the clinic already, or a staff or patient id or an
// outpatient number the clinic uses (a clash), and nothing is written then.
// Staff and patient ids and every visit's columns are kept (a visit's row id
// is numbered by its table); afterwards each table's rows and a checksum of
// every visit are compared with the source's before the commit.
TransferResult transferClinic(
    const InstallSettings &from, const InstallSettings &to, const TransferOptions &options);

// hengsu-admin export: a new standalone embedded installation in programDir
// with the central installation's key (its cipher texts stay readable), the
// knowledge of knowledgeDir, and the clinic's rows.
TransferResult exportClinic(const InstallSettings &central, const QString &programDir,
    const QString &knowledgeDir, const TransferOptions &options);

} // namespace hs
