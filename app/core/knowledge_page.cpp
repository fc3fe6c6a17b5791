#include "app/core/knowledge_page.h"

#include "app/core/launcher.h"
#include "data/db/message_sink.h"
#include "data/log/log_categories.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace hs {

bool OpenKnowledgePage(Launcher &launcher, MessageSink &sink, const QString &url)
{
    const QUrl address(url);
    if (url.trimmed().isEmpty() || !address.isValid() || address.scheme().isEmpty()) {
        sink.showMessage(QStringLiteral("未设置知识库网址，无法打开页面"));
        return false;
    }
    if (address.isLocalFile() && !QFileInfo(address.toLocalFile()).isFile()) {
        qCWarning(lcApp) << "knowledge page missing:" << address.toLocalFile();
        sink.showMessage(QStringLiteral("知识库页面不存在：") + address.toLocalFile());
        return false;
    }
    if (!launcher.openUrl(url)) {
        qCWarning(lcApp) << "no browser could open" << url;
        sink.showMessage(QStringLiteral("无法打开浏览器，请检查系统默认浏览器设置"));
        return false;
    }
    return true;
}

QString KnowledgeSiteBase(const QString &configured, const QString &programDir)
{
    if (!configured.trimmed().isEmpty())
        return configured;
    const QDir site(QDir(programDir).filePath(QStringLiteral("site")));
    if (!site.exists())
        return {};
    QString base = QUrl::fromLocalFile(site.absolutePath()).toString();
    if (!base.endsWith(QLatin1Char('/')))
        base.append(QLatin1Char('/'));
    return base;
}

} // namespace hs
