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
inline QString installFailed()
{
    return QStringLiteral("更新失败，已恢复原版本，请重新获取新版本");
}
inline QString noArchive()
{
    return QStringLiteral("没有可安装的更新包，请先获取新版本");
}
inline QString recoveryFailed()
{
    return QStringLiteral("上次更新未完成且无法恢复，请与服务商联系");
}

} // namespace hs::renova
