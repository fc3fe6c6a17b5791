#include "patients/pat_checks.h"

#include "data/text/clinic_utils.h"
#include "data/text/pinyin.h"

namespace hs {

static bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool IsValidTel(const QString &tel)
{
    const QString t = tel.trimmed();
    return (t.size() == 7 || t.size() == 8 || t.size() == 11) && allDigits(t);
}

QString ChkPatName(const QString &name)
{
    if (ChkChr(name))
        return QStringLiteral("姓名中有符号");
    const qsizetype nameLen = name.trimmed().size();
    if (nameLen < kPatNameMin || nameLen > kPatNameMax)
        return QStringLiteral("姓名不正确");
    return {};
}

QString ChkPatGender(const QString &gender, const QString &message)
{
    if (gender != QStringLiteral("男") && gender != QStringLiteral("女"))
        return message;
    return {};
}

QString ChkPatTel(const QString &tel)
{
    const qsizetype telLen = tel.trimmed().size();
    if (telLen != 7 && telLen != 8 && telLen != 11)
        return QStringLiteral("电话号码为7位、8位或11位");
    if (ChkChr(tel))
        return QStringLiteral("电话中有符号");
    // Letters or blanks would pass a count of characters and never be found
    // by their last four digits; the length was right, so say what is wrong.
    if (!IsValidTel(tel))
        return QStringLiteral("电话只能填写数字");
    return {};
}

QString ChkPatAge(const QString &age)
{
    if (ChkChr(age))
        return QStringLiteral("年龄中有符号");
    // Digits only: a sign would let a negative age through.
    if (!allDigits(age.trimmed()) || age.trimmed().size() > 9)
        return QStringLiteral("年龄只能填写数字");
    if (age.trimmed().toInt() > kPatAgeMax)
        return QStringLiteral("年龄不能大于%1岁").arg(kPatAgeMax);
    return {};
}

QString ChkPatAddress(const QString &address)
{
    if (ChkChr(address))
        return QStringLiteral("地址中有符号");
    if (address.trimmed().size() > kPatAddressMax)
        return QStringLiteral("地址不能超过%1个字").arg(kPatAddressMax);
    return {};
}

QString ChkPatInfo(PatInput &in, const QString &genderMessage)
{
    if (QString m = ChkPatName(in.name); !m.isEmpty())
        return m;
    if (QString m = ChkPatGender(in.gender, genderMessage); !m.isEmpty())
        return m;
    if (QString m = ChkPatTel(in.tel); !m.isEmpty())
        return m;
    if (in.age.isEmpty())
        in.age = QStringLiteral("0");
    if (QString m = ChkPatAge(in.age); !m.isEmpty())
        return m;
    return ChkPatAddress(in.address);
}

QString GuessGender(const QString &name)
{
    for (const char16_t *w : {u"先生", u"爷", u"爹"}) {
        if (name.contains(QString::fromUtf16(w)))
            return QStringLiteral("男");
    }
    for (const char16_t *w : {u"女士", u"奶", u"阿姨"}) {
        if (name.contains(QString::fromUtf16(w)))
            return QStringLiteral("女");
    }
    return {};
}

bool IsInitialsQuery(const QString &trimmedName)
{
    if (trimmedName.isEmpty())
        return false;
    for (const QChar c : trimmedName) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

bool NameMatchesQuery(const QString &name, const QString &typed)
{
    if (name.startsWith(typed, Qt::CaseInsensitive))
        return true;
    return IsInitialsQuery(typed)
        && GetHZPYStr(name, QString()).startsWith(typed, Qt::CaseInsensitive);
}

bool OffersGynecology(const QString &gender)
{
    return gender.trimmed() != QStringLiteral("男");
}

bool IsTel1Query(const QString &trimmedTel)
{
    return trimmedTel.size() == 4 && allDigits(trimmedTel);
}

QVariant Tel1Of(const QString &tel)
{
    const QString last = tel.trimmed().right(4).trimmed();
    if (!allDigits(last))
        return QVariant(QMetaType::fromType<int>());
    return last.toInt();
}

} // namespace hs
