#include "rx/core/herb_rx.h"

#include "rx/core/catalogue.h"

namespace hs::rx {

int DaysOf(const QString &day)
{
    const std::optional<qint64> d = ParseWhole(day);
    return d && *d > 0 && *d < 1000 ? static_cast<int>(*d) : 0;
}

bool IsPositiveAmount(const QString &text)
{
    const std::optional<qint64> v = ParseFixed(text);
    return v && *v > 0;
}

HerbRx::HerbRx(const TAlieaseList &catalogue, QString number)
    : m_catalogue(&catalogue)
    , m_number(std::move(number))
{
    Clear();
}

QString HerbRx::PlaceholderName(const QString &id)
{
    return QStringLiteral("停用药%1").arg(id);
}

void HerbRx::clearLine(HerbLine &l)
{
    const bool shown = l.shown;
    l = HerbLine();
    l.shown = shown;
}

void HerbRx::Clear()
{
    usage.day = QStringLiteral("0");
    for (int i = 0; i < kLines; ++i) {
        clearLine(at(i));
        at(i).shown = i < kShownWhenEmpty;
    }
}

int HerbRx::GetHerb()
{
    for (int i = 0; i < kLines; ++i) {
        if (at(i).isFree()) {
            clearLine(at(i));
            at(i).shown = true;
            return i;
        }
    }
    return -1;
}

void HerbRx::GetHerbNext()
{
    for (const HerbLine &l : m_lines) {
        if (l.shown && l.name.isEmpty())
            return;
    }
    for (HerbLine &l : m_lines) {
        if (!l.shown) {
            clearLine(l);
            l.shown = true;
            return;
        }
    }
}

bool HerbRx::chkHerbId(const QString &id) const
{
    for (const HerbLine &l : m_lines) {
        if (!l.id.isEmpty() && l.id == id)
            return true;
    }
    return false;
}

bool HerbRx::ChkHerb() const
{
    for (const HerbLine &l : m_lines) {
        if (l.shown && l.hasHerb())
            return true;
    }
    return false;
}

HerbAddReport HerbRx::SetHerbPre(const QList<HerbItem> &items)
{
    HerbAddReport report;
    for (qsizetype n = 0; n < items.size(); ++n) {
        const HerbItem &item = items[n];
        if (chkHerbId(item.id)) {
            report.alreadyThere.append(item.name);
            continue;
        }
        const int i = GetHerb();
        if (i < 0) {
            for (qsizetype m = n; m < items.size(); ++m) {
                if (!chkHerbId(items[m].id))
                    report.notAdded.append(items[m].name);
            }
            break;
        }
        HerbLine &l = at(i);
        const TAliease *herb = FindItem(*m_catalogue, item.id, kHerbClass);
        l.name = item.name.isEmpty() && herb ? qs(herb->name) : item.name;
        l.dosage = item.dosage;
        l.unit = item.unit.isEmpty() ? QStringLiteral("g") : item.unit;
        l.price = FormatFixed(herb ? PriceFromDouble(herb->price) : 0);
        l.id = item.id;
        l.missing = herb == nullptr;
    }
    GetHerbNext();
    return report;
}

QStringList HerbRx::SetHerbRcd(const QString &record)
{
    QStringList missing;
    if (record.size() < 2)
        return missing;
    const QStringList entries = record.mid(2).split(QLatin1Char('|'));
    for (qsizetype n = 0; n + 1 < entries.size(); ++n) {
        const QStringList f = entries[n].split(QLatin1Char(','));
        if (f.size() != 3 || f[0].isEmpty() || chkHerbId(f[0]))
            continue;
        const int i = GetHerb();
        if (i < 0)
            break;
        HerbLine &l = at(i);
        const TAliease *herb = FindItem(*m_catalogue, f[0], kHerbClass);
        l.name = herb ? qs(herb->name) : PlaceholderName(f[0]);
        l.missing = herb == nullptr;
        if (!herb)
            missing.append(f[0]);
        l.dosage = f[1];
        l.unit = QStringLiteral("g");
        l.price = f[2];
        l.id = f[0];
    }
    const QStringList u = entries.last().split(QLatin1Char(','));
    if (entries.size() >= 2 && u.size() == 5) {
        usage.day = u[0];
        usage.useway = u[1];
        usage.fq = u[2];
        usage.remark = u[3];
        usage.decoction = u[4];
    }
    GetHerbNext();
    return missing;
}

void HerbRx::SetName(int i, const QString &name)
{
    HerbLine &l = at(i);
    l.name = name;
    if (name.isEmpty()) {
        l.dosage.clear();
        l.id.clear();
        l.price.clear();
        l.missing = false;
    }
}

void HerbRx::SetDosage(int i, const QString &dosage)
{
    HerbLine &l = at(i);
    if (l.dosage != dosage)
        l.adultDosage.clear();
    l.dosage = dosage;
}

void HerbRx::MarkScaled(const ScaledDoses &scaled)
{
    for (HerbLine &l : m_lines) {
        const auto s = scaled.constFind(l.id);
        if (l.hasHerb() && s != scaled.cend() && s->dosage == l.dosage)
            l.adultDosage = s->adult;
    }
}

void HerbRx::ClearLine(int i)
{
    clearLine(at(i));
}

void HerbRx::ShowLine(int i)
{
    at(i).shown = true;
}

bool HerbRx::ReplaceLine(int i, const TAliease &herb)
{
    const QString id = qs(herb.id);
    for (int j = 0; j < kLines; ++j) {
        if (j != i && at(j).id == id)
            return false;
    }
    HerbLine &l = at(i);
    l.id = id;
    l.name = qs(herb.name);
    l.dosage = qs(herb.dosage);
    l.adultDosage.clear();
    l.unit = QStringLiteral("g");
    l.price = FormatFixed(PriceFromDouble(herb.price));
    l.missing = false;
    l.shown = true;
    return true;
}

Money HerbRx::CalaFee() const
{
    Money sum;
    for (const HerbLine &l : m_lines) {
        if (!l.shown || !l.counted())
            continue;
        const std::optional<qint64> dose = ParseFixed(l.dosage);
        const std::optional<qint64> price = ParseFixed(l.price);
        if (dose && *dose > 0 && price)
            sum += Money::Line(*price, *dose);
    }
    return sum * DaysOf(usage.day);
}

int HerbRx::HerbCount() const
{
    int n = 0;
    for (const HerbLine &l : m_lines)
        n += l.shown && l.counted() ? 1 : 0;
    return n;
}

QString HerbRx::WeightCaption() const
{
    int n = 0;
    qint64 grams = 0;
    for (const HerbLine &l : m_lines) {
        if (!l.shown || l.name.isEmpty() || l.dosage.isEmpty())
            continue;
        ++n;
        const std::optional<qint64> d = ParseFixed(l.dosage);
        if (d && *d > 0)
            grams += *d;
    }
    const qint64 whole = (grams + kFixedScale / 2) / kFixedScale;
    return QStringLiteral("处方(%1味/%2g)").arg(n).arg(whole);
}

QString HerbRx::ChkDosage() const
{
    QString message;
    bool holdsHerbs = false;
    for (const HerbLine &l : m_lines) {
        if (l.id.isEmpty())
            continue;
        const QString name = l.name.trimmed();
        const QString dose = l.dosage.trimmed();
        if (name.isEmpty())
            continue;
        if (dose.isEmpty()) {
            message = name + QStringLiteral("剂量没有填写");
            break;
        }
        const std::optional<qint64> d = ParseFixed(dose);
        if (!d) {
            message = name + QStringLiteral("剂量只能为数字");
            break;
        }
        if (*d <= 0) {
            message = name + QStringLiteral("剂量必须大于0");
            break;
        }
        holdsHerbs = true;
    }
    if (holdsHerbs && DaysOf(usage.day) == 0)
        return QStringLiteral("剂数没有选择");
    return message;
}

QString HerbRx::GetSQL1() const
{
    QStringList entries;
    for (const HerbLine &l : m_lines) {
        if (!l.counted())
            continue;
        entries.append(QStringList{l.id, SafeRecordText(l.dosage.trimmed()), l.price}.join(
            QLatin1Char(',')));
    }
    if (entries.isEmpty())
        return {};
    const QStringList u{usage.day, usage.useway, usage.fq, usage.remark, usage.decoction};
    QStringList safe;
    for (const QString &s : u)
        safe.append(SafeRecordText(s));
    return m_number + QLatin1Char('|') + entries.join(QLatin1Char('|')) + QLatin1Char('|')
           + safe.join(QLatin1Char(','));
}

QList<HerbItem> HerbRx::Items() const
{
    QList<HerbItem> items;
    for (const HerbLine &l : m_lines) {
        if (l.hasHerb())
            items.append({l.id, l.name, l.dosage, l.unit});
    }
    return items;
}

bool HerbRx::IsHeavyDose(const QString &dosage)
{
    const std::optional<qint64> d = ParseFixed(dosage);
    return d && *d >= 100 * kFixedScale;
}

} // namespace hs::rx
