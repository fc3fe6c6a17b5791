#include "rx/core/age_dose.h"

#include "data/text/money.h"

namespace hs::rx {

QString ChildDoseSource()
{
    return QStringLiteral("《中医儿科学》儿科治法概要·小儿用药剂量");
}

QString AgeDose::Rule() const
{
    QString period;
    switch (band) {
    case Band::Toddler:
        period = QStringLiteral("幼儿期");
        break;
    case Band::Preschool:
        period = QStringLiteral("学龄前期");
        break;
    case Band::School:
        period = QStringLiteral("学龄期");
        break;
    default:
        return {};
    }
    return QStringLiteral("%1岁（%2）用成人量的%3/%4").arg(years).arg(period).arg(num).arg(den);
}

namespace {

bool wholeYears(const QString &text, int *years)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 3)
        return false;
    for (QChar c : t) {
        if (!c.isDigit())
            return false;
    }
    *years = t.toInt();
    return true;
}

} // namespace

AgeDose AgeDoseOf(const QString &age)
{
    AgeDose d;
    int years = 0;
    if (!wholeYears(age, &years) || years == 0) {
        d.band = AgeDose::Band::NotGiven;
        return d;
    }
    d.years = years;
    if (years >= kChildAgeLimit)
        return d;
    if (years <= 2) {
        d.band = AgeDose::Band::Toddler;
        d.den = 2;
    } else if (years <= 6) {
        d.band = AgeDose::Band::Preschool;
        d.den = 2;
    } else {
        d.band = AgeDose::Band::School;
        d.num = 2;
        d.den = 3;
    }
    return d;
}

QString ScaleDose(const QString &adultDose, const AgeDose &rule)
{
    const std::optional<qint64> adult = ParseFixed(adultDose);
    if (!rule.scales() || !adult || *adult <= 0)
        return adultDose;
    // Fixed point: 1 g = 10000.
    const qint64 exact = *adult * rule.num / rule.den;
    const qint64 step = exact >= 100000 ? 10000 : exact >= 10000 ? 5000 : 1000;
    qint64 down = exact / step * step;
    if (down <= 0)
        down = 1000;
    QString s = FormatFixed(down);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

QString ScaledNote(const QString &adultDosage, const AgeDose &rule)
{
    if (adultDosage.isEmpty())
        return {};
    return QStringLiteral("小儿用量：成人量%1g，%2（%3）").arg(adultDosage, rule.Rule(), ChildDoseSource());
}

bool ChildBearingAge(const PatientFacts &p)
{
    if (p.gender.trimmed() != QStringLiteral("女"))
        return false;
    int years = 0;
    return wholeYears(p.age, &years) && years >= 15 && years <= 49;
}

} // namespace hs::rx
