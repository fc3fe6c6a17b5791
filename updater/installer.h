#pragma once

#include "updater/install_journal.h"
#include "updater/update_layout.h"
#include "updater/update_manifest.h"

#include <QString>

#include <functional>
#include <utility>

namespace hs {

class Clock;

// The points an install passes, in order. Tests stop or fail an install at
// each of them.
enum class InstallPoint {
    ArchiveChecked, // size and digest match the signed manifest
    Unpacked, // entries written to the staging folder
    Staged, // new program and database checked
    SwapBegun, // journal "swapping" on disk
    ProgramKept, // hengsu also named .renova-staging/hengsu.kept
    DatabaseKept, // db/loc.db also named .renova-staging/loc.db.kept
    ProgramPlaced, // new hengsu renamed over the old one
    DatabasePlaced, // new db/loc.db renamed over the old one
    Committed, // journal "committed" on disk
    Stamped, // Version section of db/set.ini written
    KeptFilesRemoved, // kept names gone
    Finished, // staging and journal gone
};
inline constexpr int kInstallPointCount = int(InstallPoint::Finished) + 1;

// Replaces the program and the local database from a downloaded archive so
// that the folder always holds a startable program and, once any later run
// has recovered, one whole version: the archive is checked and unpacked into
// staging (never past the signed sizes, and only with room to spare), the new
// files are checked, and only then each is renamed over the old one, which is
// kept under a second name (a hard link) until the swap is complete. A
// journal lets recover() finish or undo an install that was cut short at any
// point; the main program runs the same recovery before it opens a database.
class Installer
{
public:
    enum class Result {
        Installed,
        InstalledUnstamped, // in place, but db/set.ini could not be written
        Refused, // the archive failed a check; nothing installed was touched
        NoSpace, // too little free space to unpack; nothing installed was touched
        MainProgramRuns, // the main program holds its lock; nothing was touched
        BelowFloor, // a pending install, now finished, raised the floor past it
        Failed, // a step failed on this machine; the old files are in place
    };
    enum class Recovery {
        Clean, // nothing was in flight
        RolledBack, // an install cut short was undone
        Completed, // a committed install was finished
        StampFailed, // ... its files are in place, db/set.ini could not be written
        Failed, // the old files could not all be put back
        Busy, // another run holds the folder
    };

    // Called at each point; returning false makes the step that follows fail
    // (honoured up to DatabasePlaced; after the commit the install completes).
    using Checkpoint = std::function<bool(InstallPoint)>;

    static constexpr qint64 kDefaultFreeSpaceReserve = qint64(64) << 20;
    static constexpr int kDefaultLockWaitMs = 60000;

    Installer(UpdateLayout layout, const Clock &clock);

    void setCheckpoint(Checkpoint checkpoint) { m_checkpoint = std::move(checkpoint); }
    // Free space left over after unpacking; tests raise it to see the refusal.
    void setFreeSpaceReserve(qint64 bytes) { m_reserve = bytes; }
    void setLockWait(int ms) { m_lockWaitMs = ms; }

    // Installs the archive in the staging folder described by manifest (whose
    // signature and version the caller has checked).
    Result install(const UpdateManifest &manifest, QString *detail = nullptr);

    // What recover() clears besides the journaled files.
    enum class Leftovers {
        Keep, // the updater: a download waiting for "更新" stays
        DropAfterJournal, // the main program: an interrupted install's download goes too
    };

    // Run at start and before each install: completes a committed install,
    // undoes one that was swapping, clears what an earlier run left behind.
    // Only the files the journal names are moved or removed.
    Recovery recover(QString *detail = nullptr, Leftovers leftovers = Leftovers::Keep);

    // Free space that writing `bytes` into the folder asks for (with the reserve),
    // and whether its filesystem has it.
    qint64 spaceNeeded(qint64 bytes) const { return bytes + m_reserve; }
    bool hasRoomFor(qint64 bytes) const;

    // Removes the downloaded archive, manifest and signature.
    void discardDownloads();

    // A whole SQLite file: the header is there and integrity_check says ok.
    static bool checkDatabase(const QString &path, QString *error);

private:
    bool reach(InstallPoint point);
    Result refuse(QString *detail, const QString &why); // the archive is at fault
    Result abandon(QString *detail, const QString &why); // the machine is
    Recovery recoverLocked(QString *detail);
    std::pair<QString, QString> keptNames(const InstallJournal &journal) const;
    [[nodiscard]] bool saveJournal(const InstallJournal &journal);
    [[nodiscard]] bool prepareDbDir();
    [[nodiscard]] bool rollBack(const InstallJournal &journal);
    // Stamps and clears up; false (journal kept for the next run) when the
    // stamp could not be written.
    [[nodiscard]] bool finish(const InstallJournal &journal, QString *detail);
    void removeStagingIfEmpty();

    UpdateLayout m_layout;
    const Clock &m_clock;
    Checkpoint m_checkpoint;
    qint64 m_reserve = kDefaultFreeSpaceReserve;
    int m_lockWaitMs = kDefaultLockWaitMs;
};

} // namespace hs
