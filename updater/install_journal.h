#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace hs {

// The one record that lets a later run finish or undo an install that was cut
// short. Written (atomically, synced) before the first installed file is
// moved, rewritten once every new file is in place, removed when done.
struct InstallJournal
{
    enum class Step {
        Swapping, // files are being replaced: undo from the kept names
        Committed, // every new file is in place: finish (stamp, clean up)
    };

    Step step = Step::Swapping;
    QString version;
    QByteArray build; // SHA-256 of the archive installed
    bool hadProgram = false; // the folder held a program before the swap
    bool hadDatabase = false; // ... and a local database
    // Where the old files were kept: in the staging folder, or (journals of
    // earlier updaters) as hengsu.old and db/loc.db.old beside them.
    bool keptInStaging = true;

    QByteArray toJson() const;
    static std::optional<InstallJournal> parse(const QByteArray &json);
};

} // namespace hs
