/*
 * Holds the user-visible texts of the updater and of the main program's start-up recovery, one
 * function per situation. The functions only build strings; choosing the text, showing it and
 * logging stay with the callers. Numbers and reasons are put into numbered places in the text.
 */
#pragma once

#include <QString>

namespace hs::renova {

// Texts the updater shows in the platform's standard message dialog.
inline QString closeMainProgram()
{
    return QStringLiteral("请先关闭衡素诊疗台");
}
inline QString updateDone()
{
    return QStringLiteral("软件更新完成！");
}
inline QString verifyFailed()
{
    return QStringLiteral("更新包校验失败，请重新下载");
}
inline QString otherVersion()
{
    return QStringLiteral("更新包版本与待更新的版本不一致，请重新下载");
}
inline QString olderVersion()
{
    return QStringLiteral("更新包版本低于已安装的版本，不能安装");
}
inline QString sameVersion()
{
    return QStringLiteral("更新包与已安装的版本相同，不能安装");
}
inline QString noPublicKey()
{
    return QStringLiteral("未设置更新公钥，无法校验更新包，请与服务商联系");
}
inline QString badSite()
{
    return QStringLiteral("更新地址无效，请与服务商联系");
}
inline QString downloadFailed(const QString &reason)
{
    return QStringLiteral("下载更新包失败：%1").arg(reason);
}
// Claims that the old version is back, so Updater::installStep shows it only when no journal is
// left; otherwise it shows recoveryFailed.
inline QString installFailed()
{
    return QStringLiteral("更新失败，已恢复原版本，请重新获取新版本");
}
inline QString noArchive()
{
    return QStringLiteral("没有可安装的更新包，请先获取新版本");
}
inline QString downloadTimedOut(qint64 seconds)
{
    return QStringLiteral("下载超时（%1 秒内未完成）").arg(seconds);
}
// Takes whole mebibytes; the caller converts from bytes and rounds up.
inline QString noDiskSpace(qint64 neededMiB)
{
    return QStringLiteral("磁盘空间不足，安装更新需要约 %1 MB 可用空间").arg(neededMiB);
}
inline QString stampFailed()
{
    return QStringLiteral("软件已更新，但版本记录 db/set.ini 写入失败，下次启动时将重试");
}
inline QString startFailed()
{
    return QStringLiteral("无法启动衡素诊疗台，请手动启动");
}
// Shown by the main program when it cannot start because the folder is busy.
inline QString updateBusy()
{
    return QStringLiteral("更新助手正在安装新版本，请稍后再启动衡素诊疗台");
}
inline QString recoveryFailed()
{
    return QStringLiteral("上次更新未完成且无法恢复，请与服务商联系");
}
inline QString updaterRunning()
{
    return QStringLiteral("更新助手已在运行，请切换到已打开的窗口");
}
inline QString serverSilent(qint64 seconds)
{
    return QStringLiteral("更新服务器 %1 秒内没有响应").arg(seconds);
}
inline QString transferTooSlow(qint64 bytes, qint64 seconds)
{
    // The text names the seconds first, so the arguments are filled in the reverse of the
    // parameter order: 500 bytes in 30 seconds puts 30 at %1 and 500 at %2.
    return QStringLiteral("下载速度过慢（%1 秒内只收到 %2 字节）").arg(seconds).arg(bytes);
}
inline QString transferCut(qint64 received, qint64 total)
{
    return QStringLiteral("传输中断（只收到 %1 / %2 字节）").arg(received).arg(total);
}
inline QString serverRefused()
{
    return QStringLiteral("无法连接更新服务器");
}
inline QString serverClosed()
{
    return QStringLiteral("更新服务器中断了连接");
}
inline QString serverNotFound()
{
    return QStringLiteral("找不到更新服务器");
}
inline QString secureConnectionFailed()
{
    return QStringLiteral("与更新服务器的安全连接失败");
}
inline QString networkError(int code)
{
    return QStringLiteral("网络错误（代码 %1）").arg(code);
}
inline QString tooLarge(qint64 max)
{
    return QStringLiteral("服务器发送的数据超过 %1 字节").arg(max);
}
inline QString cannotSave()
{
    return QStringLiteral("无法写入下载的文件");
}

} // namespace hs::renova
