/*
 * Drives an update in two separate steps, the download and the install. startDownload fetches the
 * manifest, its signature and the archive one after another; each finished fetch comes back
 * through onFetchDone, where m_stage picks the next step, and endDownload closes the sequence.
 * installStep later works from the files in the staging folder and checks them anew, then installs
 * them and starts the main program. Both steps first settle an interrupted install, because that
 * can change which releases are acceptable.
 */
#include "updater/updater.h"

#include "data/db/message_sink.h"
#include "data/db/set_ini.h"
#include "data/text/clock.h"
#include "updater/durable_file.h"
#include "updater/http_fetch.h"
#include "updater/installed_release.h"
#include "updater/process_finder.h"
#include "updater/process_launcher.h"
#include "updater/update_log.h"
#include "updater/update_messages.h"

#include <QLockFile>
#include <QNetworkAccessManager>
#include <QUrl>

#include <unistd.h>

namespace hs {

namespace {

// Bounds both the fetch of the signature and the later read of its file.
constexpr qint64 kMaxSignatureSize = 4096;

QByteArray readSmallFile(const QString &path, qint64 limit)
{
    // A file that cannot be opened reads as empty, and a longer one is cut at the limit; judging
    // the bytes is left to the release check.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

qint64 mebibytes(qint64 bytes)
{
    // Rounds up, so the user is never told too small a number: 1048576 bytes give 1, and 1048577
    // give 2.
    return (bytes + (qint64(1) << 20) - 1) >> 20;
}

// The site setting as the folder the release files are fetched under.
QString siteRoot(const QString &siteBase)
{
    // The closing slash lets fetch append a relative name directly: " site/app " becomes
    // "site/app/". An empty setting becomes "/", which startDownload refuses because it has no
    // http or https scheme.
    QString base = siteBase.trimmed();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

} // namespace

// Members are initialized in the order the class declares them, so m_config has to come before
// m_layout, and m_layout before m_installer. The folder is read from m_config because the
// parameter has been moved from by then.
Updater::Updater(UpdaterConfig config, Services services, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_services(services)
    , m_layout { m_config.programDir }
    , m_installer(m_layout, services.clock)
    , m_network(std::make_unique<QNetworkAccessManager>())
{
}

Updater::~Updater() = default;

bool Updater::mainProgramRuns() const
{
    // Only this folder's program of this user: the same name elsewhere is
    // another installation.
    return m_services.finder.FindProcess(m_layout.program());
}

// Keeps a second updater off this installation. Calling it again after a success is harmless; the
// lock then stays held as long as this object keeps it.
bool Updater::claimInstallation()
{
    if (m_instanceLock)
        return true;
    // The lock file lives in this folder, so the folder must exist first.
    if (!durable::makePrivateDir(m_layout.dbDir())) {
        qCWarning(lcRenova) << "cannot create" << m_layout.dbDir();
        return false;
    }
    auto lock = std::make_unique<QLockFile>(m_layout.dbDir() + QStringLiteral("/renova.lock"));
    // Does not wait: a lock held elsewhere is reported at once.
    if (!lock->tryLock(0)) {
        qint64 pid = 0;
        QString host;
        QString app;
        lock->getLockInfo(&pid, &host, &app);
        qCWarning(lcRenova) << "another updater runs on this installation: process" << pid;
        return false;
    }
    m_instanceLock = std::move(lock);
    return true;
}

// Returns true only when there was nothing to tell the user, so the caller may go on. A completed
// recovery also gives false: the user has just been told that the update is done, and the download
// that was asked for does not follow.
bool Updater::recoverAtStart()
{
    QString detail;
    const Installer::Recovery recovery = m_installer.recover(&detail);
    bool settled = false;
    switch (recovery) {
    case Installer::Recovery::Clean:
    case Installer::Recovery::RolledBack:
        settled = true;
        break;
    case Installer::Recovery::Completed:
        // The files were already whole; now the record is written too.
        qCInfo(lcRenova) << detail;
        m_services.messages.showMessage(renova::updateDone(), MessageSink::Kind::Standard);
        break;
    case Installer::Recovery::StampFailed:
        qCWarning(lcRenova) << detail;
        m_services.messages.showMessage(renova::stampFailed(), MessageSink::Kind::Standard);
        break;
    case Installer::Recovery::Failed:
    case Installer::Recovery::Busy:
        qCWarning(lcRenova) << detail;
        m_services.messages.showMessage(renova::recoveryFailed(), MessageSink::Kind::Standard);
        break;
    }
    // Done after every outcome. A later download needs the archive's name free, as
    // signatureFetched creates that file with NewOnly.
    m_installer.discardDownloads();
    return settled;
}

ReleaseCheck Updater::check(const QByteArray &manifest, const QByteArray &signature) const
{
    // The recorded version and the installed release are read anew on each call, so a check made
    // after a recovery sees what that recovery wrote.
    return ReleaseCheck::run(manifest, signature, m_config.publicKey,
        SetIni(m_layout.dbDir()).version(), InstalledRelease::read(m_layout.dbDir()));
}

// The tests that need no network run first. Each early exit leaves the stage unchanged and does
// not emit downloadEnded; that signal comes from endDownload, once a fetch has begun.
void Updater::startDownload()
{
    if (isDownloading())
        return;
    m_detail.clear();
    if (mainProgramRuns()) {
        m_services.messages.showMessage(renova::closeMainProgram(), MessageSink::Kind::Standard);
        return;
    }
    const QString base = siteRoot(m_config.siteBase);
    const QUrl site(base, QUrl::StrictMode);
    if (!site.isValid()
        || (site.scheme() != QLatin1String("http") && site.scheme() != QLatin1String("https"))) {
        m_services.messages.showMessage(renova::badSite(), MessageSink::Kind::Standard);
        return;
    }
    if (m_config.publicKey.trimmed().isEmpty()) {
        m_services.messages.showMessage(renova::noPublicKey(), MessageSink::Kind::Standard);
        return;
    }
    // A pending install is finished (or said to be pending) first: nothing
    // is fetched until the floor it sets is recorded.
    if (!recoverAtStart())
        return;
    if (!durable::makePrivateDir(m_layout.staging())) {
        m_services.messages.showMessage(
            renova::downloadFailed(QStringLiteral("cannot create %1").arg(m_layout.staging())),
            MessageSink::Kind::Standard);
        return;
    }
    // QBuffer ignores setBuffer while it is open, so whoever finishes with m_buffer has to close
    // it; manifestFetched, signatureFetched and endDownload do.
    m_manifestBytes.clear();
    m_buffer.setBuffer(&m_manifestBytes);
    m_buffer.open(QIODevice::WriteOnly);
    fetch(Stage::Manifest, QStringLiteral("upt/renova.json"), &m_buffer,
        UpdateManifest::kMaxManifestSize);
}

void Updater::fetch(Stage stage, const QString &name, QIODevice *out, qint64 maxBytes)
{
    const QString base = siteRoot(m_config.siteBase);
    m_stage = stage;
    // fetch is also called from within the old object's done signal, so that object must outlive
    // the call and is deleted later. The newest one stays available after it ends, which lets
    // archiveFetched ask for the received size.
    if (m_fetch)
        m_fetch->deleteLater();
    m_fetch = new HttpFetch(m_network.get(), this);
    // Only the archive reports progress; the two small files before it pass unseen.
    if (stage == Stage::Archive) {
        connect(m_fetch, &HttpFetch::transferStarted, this, &Updater::transferStarted);
        connect(m_fetch, &HttpFetch::transferProgress, this, &Updater::transferProgress);
    }
    connect(m_fetch, &HttpFetch::done, this, &Updater::onFetchDone);
    m_fetch->start(QUrl(base + name), out, maxBytes, m_config.limits);
}

void Updater::onFetchDone(bool ok, const QString &error)
{
    if (!ok) {
        // An answer without a signature is a refusal; anything else a transfer fault.
        const bool refused = (m_stage == Stage::Signature && m_fetch->httpStatus() >= 400)
            || (m_stage == Stage::Archive && m_fetch->exceededLimit());
        // Closed before endDownload discards the downloaded files.
        if (m_archive.isOpen())
            m_archive.close();
        m_detail = error;
        // A 404 for the signature therefore reads as a failed verification, while a 404 for the
        // manifest reads as a failed download. An archive longer than the signed size counts as a
        // failed verification too. m_detail is set first because endDownload logs it.
        endDownload(false, refused ? renova::verifyFailed() : renova::downloadFailed(error));
        return;
    }
    switch (m_stage) {
    case Stage::Manifest:
        manifestFetched();
        break;
    case Stage::Signature:
        signatureFetched();
        break;
    case Stage::Archive:
        archiveFetched();
        break;
    case Stage::Idle:
        break;
    }
}

void Updater::manifestFetched()
{
    // The manifest is not parsed yet: its content is first looked at together with the signature,
    // in signatureFetched.
    m_buffer.close();
    m_signatureBytes.clear();
    m_buffer.setBuffer(&m_signatureBytes);
    m_buffer.open(QIODevice::WriteOnly);
    fetch(Stage::Signature, QStringLiteral("upt/renova.json.sig"), &m_buffer, kMaxSignatureSize);
}

void Updater::signatureFetched()
{
    m_buffer.close();
    const ReleaseCheck verdict = check(m_manifestBytes, m_signatureBytes);
    if (!verdict.accepted()) {
        m_detail = verdict.detail;
        endDownload(false, verdict.message());
        return;
    }
    // Relies on an accepted check always carrying its manifest.
    m_manifest = *verdict.manifest;
    // Room for the archive and for what it unpacks to, before a byte is fetched.
    const qint64 bytes = m_manifest.size + m_manifest.unpackedSize();
    // An archive of 100 MiB that unpacks to 300 MiB asks for 400 MiB here; spaceNeeded gives the
    // figure shown to the user.
    if (!m_installer.hasRoomFor(bytes)) {
        m_detail = QStringLiteral("%1 bytes needed free").arg(m_installer.spaceNeeded(bytes));
        endDownload(false, renova::noDiskSpace(mebibytes(m_installer.spaceNeeded(bytes))));
        return;
    }
    // The bytes are stored exactly as received rather than written anew from the parsed manifest,
    // because installStep verifies them against the same signature again.
    if (!durable::writeAtomic(m_layout.manifest(), m_manifestBytes)
        || !durable::writeAtomic(m_layout.signature(), m_signatureBytes)) {
        endDownload(false,
            renova::downloadFailed(QStringLiteral("cannot write %1").arg(m_layout.staging())));
        return;
    }
    m_archive.setFileName(m_layout.archive());
    // NewOnly fails if the name already exists, so nothing is ever written into a file left there
    // by something else. Only the owner may read or write the new file.
    if (!m_archive.open(QIODevice::WriteOnly | QIODevice::NewOnly,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        endDownload(false, renova::downloadFailed(m_archive.errorString()));
        return;
    }
    // The signed size is the limit, so a server cannot make the updater store more than the
    // manifest states.
    fetch(Stage::Archive, QStringLiteral("upt/renova.zip"), &m_archive, m_manifest.size);
}

void Updater::archiveFetched()
{
    // The limit of the fetch catches an archive that is too long; this catches one that is too
    // short. Only the length is compared at this point, not the digest.
    const bool complete = m_fetch->received() == m_manifest.size;
    // flush hands Qt's buffer to the kernel and fsync sends it on to the disk. Both must come
    // before close, which gives up the file handle.
    const bool synced = m_archive.flush() && ::fsync(m_archive.handle()) == 0;
    m_archive.close();
    if (!complete) {
        m_detail = QStringLiteral("the transfer ended after %1 of %2 bytes")
                       .arg(m_fetch->received())
                       .arg(m_manifest.size);
        endDownload(false, renova::verifyFailed());
        return;
    }
    if (!synced) {
        endDownload(false, renova::downloadFailed(QStringLiteral("cannot write the archive")));
        return;
    }
    // Comes before transferFinished, so that whoever reacts to that signal finds the stage back at
    // Idle.
    endDownload(true, {});
    emit transferFinished();
}

// The common end of a download once fetching has begun, for success and failure alike. On failure
// the files are discarded and the message is shown before downloadEnded is emitted.
void Updater::endDownload(bool ok, const QString &message)
{
    m_stage = Stage::Idle;
    m_buffer.close();
    if (!ok) {
        qCWarning(lcRenova) << "download ended:" << message << m_detail;
        m_installer.discardDownloads();
        m_services.messages.showMessage(message, MessageSink::Kind::Standard);
    }
    emit downloadEnded(ok);
}

// Once past the download test, each path emits one signal: retryOffered when the main program is
// in the way, with the archive kept for another try, or installEnded with the outcome.
void Updater::installStep()
{
    if (isDownloading())
        return;
    m_detail.clear();
    if (mainProgramRuns()) {
        m_services.messages.showMessage(renova::closeMainProgram(), MessageSink::Kind::Standard);
        emit retryOffered();
        return;
    }
    if (!durable::exists(m_layout.archive())) {
        m_services.messages.showMessage(renova::noArchive(), MessageSink::Kind::Standard);
        emit installEnded(false);
        return;
    }
    // A pending install is finished first, so that the check below sees the
    // floor it sets.
    QString pending;
    // Unlike in recoverAtStart, a completed recovery does not end the step. If it brings the
    // folder to 1.3, a downloaded 1.2 is then refused by the check below as older.
    switch (m_installer.recover(&pending)) {
    case Installer::Recovery::Clean:
    case Installer::Recovery::RolledBack:
    case Installer::Recovery::Completed:
        break;
    case Installer::Recovery::StampFailed:
        m_detail = pending;
        qCWarning(lcRenova) << "stamp still pending:" << pending;
        m_installer.discardDownloads();
        m_services.messages.showMessage(renova::stampFailed(), MessageSink::Kind::Standard);
        emit installEnded(false);
        return;
    // The downloaded files stay here, unlike in the case above.
    case Installer::Recovery::Busy:
    case Installer::Recovery::Failed:
        m_detail = pending;
        qCWarning(lcRenova) << "cannot settle the folder:" << pending;
        m_services.messages.showMessage(renova::recoveryFailed(), MessageSink::Kind::Standard);
        emit installEnded(false);
        return;
    }
    // The files on disk are checked again: time has passed since the download.
    const ReleaseCheck verdict
        = check(readSmallFile(m_layout.manifest(), UpdateManifest::kMaxManifestSize),
            readSmallFile(m_layout.signature(), kMaxSignatureSize));
    if (!verdict.accepted()) {
        m_detail = verdict.detail;
        m_installer.discardDownloads();
        m_services.messages.showMessage(verdict.message(), MessageSink::Kind::Standard);
        emit installEnded(false);
        return;
    }
    // Installs the manifest that was just checked from disk, not m_manifest, which is set only by
    // a download made through this object.
    const Installer::Result result = m_installer.install(*verdict.manifest, &m_detail);
    if (result != Installer::Result::MainProgramRuns)
        m_installer.discardDownloads(); // kept only for the retry with "更新"
    switch (result) {
    case Installer::Result::Installed:
        m_services.messages.showMessage(renova::updateDone(), MessageSink::Kind::Standard);
        startMainProgram();
        emit installEnded(true);
        return;
    case Installer::Result::InstalledUnstamped:
        // The new files are in place and start; the record follows at the next start.
        qCWarning(lcRenova) << "installed, stamp pending:" << m_detail;
        m_services.messages.showMessage(renova::stampFailed(), MessageSink::Kind::Standard);
        startMainProgram();
        emit installEnded(true);
        return;
    case Installer::Result::MainProgramRuns:
        // Started after the check above: the install waits for it to end.
        qCWarning(lcRenova) << "install deferred:" << m_detail;
        m_services.messages.showMessage(renova::closeMainProgram(), MessageSink::Kind::Standard);
        emit retryOffered();
        return;
    // The install refused what the check above accepted, so the installed release is read again to
    // find the reason. If that now finds nothing wrong, the message is empty and the general text
    // is shown.
    case Installer::Result::BelowFloor: {
        qCWarning(lcRenova) << "release refused:" << m_detail;
        const QString why = ReleaseCheck::againstFloor(
            *verdict.manifest, InstalledRelease::read(m_layout.dbDir()))
                                .message();
        m_services.messages.showMessage(
            why.isEmpty() ? renova::verifyFailed() : why, MessageSink::Kind::Standard);
        break;
    }
    case Installer::Result::Refused:
        qCWarning(lcRenova) << "release refused:" << m_detail;
        m_services.messages.showMessage(renova::verifyFailed(), MessageSink::Kind::Standard);
        break;
    case Installer::Result::NoSpace:
        qCWarning(lcRenova) << "no room to install:" << m_detail;
        // Counts only the unpacked size, whereas signatureFetched also added the archive, which
        // was still to be fetched then.
        m_services.messages.showMessage(renova::noDiskSpace(mebibytes(m_installer.spaceNeeded(
                                            verdict.manifest->unpackedSize()))),
            MessageSink::Kind::Standard);
        break;
    case Installer::Result::Failed:
        // The journal is looked for after discardDownloads has run, so the choice of text depends
        // on that call leaving a journal in place.
        qCWarning(lcRenova) << "install failed:" << m_detail;
        // A journal left behind means the old files are not all back yet.
        m_services.messages.showMessage(durable::exists(m_layout.journal())
                ? renova::recoveryFailed()
                : renova::installFailed(),
            MessageSink::Kind::Standard);
        break;
    }
    // Reached by the refused and failed results; the others have returned with their own signal.
    emit installEnded(false);
}

void Updater::startMainProgram()
{
    // A failed start is only reported: the install still counts as done, and the user is asked to
    // start the program by hand.
    if (m_services.launcher.startDetached(m_layout.program(), {}, m_layout.programDir))
        return;
    qCWarning(lcRenova) << "cannot start" << m_layout.program();
    m_services.messages.showMessage(renova::startFailed(), MessageSink::Kind::Standard);
}

} // namespace hs
