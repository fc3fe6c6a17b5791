#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hs {

class TDMServer;

// The rights of a staff account, stored in `power` as "caption:1" or
// "caption:0" per right, in the order of the staff page, joined by ",".
inline constexpr char16_t kRightPrice[] = u"价格维护";
inline constexpr char16_t kRightStaff[] = u"员工管理";
inline constexpr char16_t kRightDailyReport[] = u"日报表";
inline constexpr char16_t kRightYearReport[] = u"年报表";

// The eight captions, in the order of the staff page's boxes.
const QStringList &RightCaptions();

struct RightFlag
{
    QString caption;
    bool on = false;
};

// "诊疗/理疗:1,药房管理:0,...": the flag is the last character of a part and
// the caption the text before its ":".
QList<RightFlag> ParsePower(const QString &power);
QString PowerText(const QList<RightFlag> &flags);

// The rights of one signed-in account.
struct UserRights
{
    bool owner = false; // the clinic's first account (type 1): every right
    QStringList granted;

    bool has(const QString &caption) const { return owner || granted.contains(caption); }
    // The clinic's figures (统计): the owner and those who may see its reports.
    bool canSeeStatistics() const
    {
        return has(QString::fromUtf16(kRightDailyReport)) || has(QString::fromUtf16(kRightYearReport));
    }
};

// Reads the account (id, clinic) afresh: false when the row cannot be read
// (the data module has shown its message) or does not exist.
bool GetUserRights(TDMServer &db, const QString &shopId, const QString &userId, UserRights *out);

// Empty when the signed-in account holds the right, else the refusal to show
// ("没有价格维护权限"); an unreadable account holds no right.
QString ChkRight(TDMServer &db, const QString &shopId, const QString &userId,
                 const QString &caption);

} // namespace hs
