#pragma once

#include "updater/install_journal.h"
#include "updater/update_layout.h"
#include "updater/update_manifest.h"

#include <QString>

#include <functional>

namespace hs {

class Clock;

// The points an install passes, in order. Tests stop or fail an install at
// each of them.
enum class InstallPoint {
    ArchiveChecked, // size and digest match the signed manifest
    Unpacked, // entries written to the staging folder
    Staged, // new program and database checked
    SwapBegun, // journal "swapping" on disk
    ProgramKept, // hengsu -> hengsu.old
    DatabaseKept, // db/loc.db -> db/loc.db.old
    ProgramPlaced, // new hengsu in place
    DatabasePlaced, // new db/loc.db in place
    Committed, // journal "committed" on disk
    Stamped, // Version section of db/set.ini written
    KeptFilesRemoved, // .old files gone
    Finished, // staging and journal gone
};
inline constexpr int kInstallPointCount = int(InstallPoint::Finished) + 1;

// Replaces the program and the local database from a downloaded archive so
// that the folder always holds one whole version: the archive is checked and
// unpacked into staging, the new files are checked, and only then moved in by
// rename, the old ones kept until the swap is complete. A journal lets
// recover() finish or undo an install that was cut short at any point.
class Installer
{
public:
    enum class Result {
        Installed,
        Refused, // the archive failed a check; nothing installed was touched
        Failed, // a step failed on this machine; the old files are in place
    };
    enum class Recovery { Clean, RolledBack, Completed, Failed };

    // Called at each point; returning false makes the step that follows fail
    // (honoured up to DatabasePlaced; after the commit the install completes).
    using Checkpoint = std::function<bool(InstallPoint)>;

    Installer(UpdateLayout layout, const Clock &clock);

    void setCheckpoint(Checkpoint checkpoint) { m_checkpoint = std::move(checkpoint); }

    // Installs the archive in the staging folder described by manifest (whose
    // signature and version the caller has checked).
    Result install(const UpdateManifest &manifest, QString *detail = nullptr);

    // Run at start and before each install: completes a committed install,
    // undoes one that was swapping, clears what an earlier run left behind.
    Recovery recover(QString *detail = nullptr);

    // Removes the downloaded archive, manifest and signature.
    void discardDownloads();

    // A whole SQLite file: the header is there and integrity_check says ok.
    static bool checkDatabase(const QString &path, QString *error);

private:
    bool reach(InstallPoint point);
    Result refuse(QString *detail, const QString &why); // the archive is at fault
    Result abandon(QString *detail, const QString &why); // the machine is
    bool saveJournal(const InstallJournal &journal);
    bool rollBack(const InstallJournal &journal);
    void finish(const InstallJournal &journal);
    void stamp(const QString &version);

    UpdateLayout m_layout;
    const Clock &m_clock;
    Checkpoint m_checkpoint;
};

} // namespace hs
