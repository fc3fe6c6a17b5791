#pragma once

#include "data/db/install_settings.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace hs {

// The points of an archive run a test can stop it at (the seam for kill tests).
enum class ArchivePoint {
    PlacesReady, // the year's archive and next year's exist
    BatchCopied, // a batch is in the archive, not yet removed (uncommitted)
    BatchRemoved, // ... and removed from the live table (uncommitted)
    BatchCommitted, // the batch's transaction is committed
};

struct ArchiveOptions
{
    int year = 0;
    QDate today; // invalid: the current date
    int batchSize = 500;
    // Called at each point; returning false stops the run there (the open
    // batch is rolled back).
    std::function<bool(ArchivePoint)> checkpoint;
};

struct ArchiveResult
{
    bool ok = false;
    QString error;
    int moved = 0; // visits moved by this run
    int batches = 0;
    QStringList report; // one line per clinic
};

// Moves the visits of one finished year from tcm.his_reg_a into the archive
// tcm_<year> (created when missing, together with next year's archive), one
// transaction per batch of a clinic: copy, check the copy against the rows by
// count and checksum, remove them from the live table, commit. A copy left by
// an earlier run is replaced by the live row, so running again, or after the
// run was killed, leaves every visit in exactly one place.
ArchiveResult archiveVisitYear(const InstallSettings &settings, const ArchiveOptions &options);

} // namespace hs
