#pragma once

#include "updater/http_fetch.h"
#include "updater/installer.h"
#include "updater/release_check.h"
#include "updater/update_layout.h"
#include "updater/update_manifest.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <memory>

class QLockFile;
class QNetworkAccessManager;

namespace hs {

class Clock;
class MessageSink;
class ProcessFinder;
class ProcessLauncher;

struct UpdaterConfig
{
    QString programDir;
    QString siteBase; // the knowledge site; the release lies below "upt/"
    QString publicKey; // the installation's update key (PEM or base64 of 32 bytes)
    TransferLimits limits {}; // idle time and deadline of each transfer
};

// What the updater window does, without the window: the download of a signed
// release (manifest and signature first, then the archive, at most the signed
// size) and the install step with its messages, the stamp and the restart.
class Updater : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        MessageSink &messages;
        ProcessFinder &finder;
        ProcessLauncher &launcher;
        const Clock &clock;
    };

    Updater(UpdaterConfig config, Services services, QObject *parent = nullptr);
    ~Updater() override;

    const UpdateLayout &layout() const { return m_layout; }
    Installer &installer() { return m_installer; }
    bool isDownloading() const { return m_stage != Stage::Idle; }
    // Why the last download or install step did not complete (for support).
    QString lastDetail() const { return m_detail; }

    // One updater per installation: false while another renova holds
    // db/renova.lock (the caller then says so and ends).
    bool claimInstallation();

    // At program start and before a download: finish or undo an install cut
    // short, drop old downloads. True when the folder is settled and a new
    // release may be fetched (not when a pending install was just completed,
    // which is said, nor when its stamp still cannot be written).
    bool recoverAtStart();
    // "获取新版本"
    void startDownload();
    // The install step (timer after a download, or "更新").
    void installStep();

signals:
    void transferStarted(qint64 total);
    void transferProgress(qint64 received);
    void transferFinished(); // the archive is on disk; the install step may run
    void downloadEnded(bool ok);
    void retryOffered(); // the main program runs: offer "更新"
    void installEnded(bool installed);

private:
    enum class Stage { Idle, Manifest, Signature, Archive };

    void fetch(Stage stage, const QString &name, QIODevice *out, qint64 maxBytes);
    void onFetchDone(bool ok, const QString &error);
    void manifestFetched();
    void signatureFetched();
    void archiveFetched();
    void endDownload(bool ok, const QString &message);
    void startMainProgram();
    ReleaseCheck check(const QByteArray &manifest, const QByteArray &signature) const;
    bool mainProgramRuns() const;

    UpdaterConfig m_config;
    Services m_services;
    UpdateLayout m_layout;
    Installer m_installer;
    std::unique_ptr<QNetworkAccessManager> m_network;
    HttpFetch *m_fetch = nullptr;
    Stage m_stage = Stage::Idle;
    QByteArray m_manifestBytes;
    QByteArray m_signatureBytes;
    QBuffer m_buffer;
    QFile m_archive;
    UpdateManifest m_manifest;
    QString m_detail;
    std::unique_ptr<QLockFile> m_instanceLock;
};

} // namespace hs
