#include "app/core/auto_backup.h"

#include "data/backup/backup_state.h"
#include "data/backup/install_backup.h"
#include "data/log/log_categories.h"
#include "data/text/clock.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace hs {

namespace {

// The progress line in the doctor's words.
QString stepText(const QString &step)
{
    if (step.startsWith(QLatin1String("copying ")))
        return QStringLiteral("正在备份数据（%1）…").arg(step.mid(8));
    if (step == QLatin1String("compressing"))
        return QStringLiteral("正在备份数据（压缩）…");
    return QStringLiteral("正在备份数据（校验）…");
}

} // namespace

AutoBackup::AutoBackup(InstallSettings settings, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_clock(clock)
{
}

AutoBackup::~AutoBackup()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool AutoBackup::embedded() const
{
    return m_settings.backend == InstallSettings::Backend::Sqlite
        && QFileInfo::exists(QDir(m_settings.dbDir()).filePath(QStringLiteral("tcm.db")));
}

bool AutoBackup::IsDue(Moment moment) const
{
    if (!embedded())
        return false;
    const BackupState state = BackupState::read(m_settings.dbDir());
    const QDateTime now = m_clock.now();
    if (moment == Moment::Close)
        return backupDue(state, now);
    return !state.lastGood.isValid() || state.lastGood.secsTo(now) > 24 * 3600;
}

bool AutoBackup::IsRunning() const
{
    return m_thread && m_thread->isRunning();
}

bool AutoBackup::Start()
{
    if (!embedded() || IsRunning())
        return false;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    BackupOptions options;
    options.now = m_clock.now();
    // Steps reach the windows through the event loop of this object's thread.
    options.progress = [this](const QString &step) {
        QMetaObject::invokeMethod(
            this, [this, line = stepText(step)] { emit progressChanged(line); }, Qt::QueuedConnection);
    };
    const InstallSettings settings = m_settings;
    m_thread = QThread::create([this, settings, options] {
        const BackupResult r = backupInstallation(settings, options);
        const QString text = r.ok ? QStringLiteral("数据已备份：%1").arg(QDir::toNativeSeparators(r.file))
                                  : QStringLiteral("自动备份失败：%1").arg(r.error);
        if (r.ok)
            qCInfo(lcApp) << "backup written:" << r.file << r.milliseconds << "ms";
        QMetaObject::invokeMethod(
            this, [this, ok = r.ok, text] { emit finished(ok, text); }, Qt::QueuedConnection);
    });
    m_thread->start(QThread::LowPriority);
    emit progressChanged(QStringLiteral("正在备份数据…"));
    return true;
}

QString AutoBackup::WarningText() const
{
    if (!embedded())
        return {};
    return backupWarning(BackupState::read(m_settings.dbDir()), m_clock.now());
}

} // namespace hs
