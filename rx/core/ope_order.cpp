#include "rx/core/ope_order.h"

#include "rx/core/catalogue.h"
#include "rx/core/herb_list.h"

#include <QRegularExpression>

namespace hs::rx {

QList<OpeItem> ParseOpeItems(const QString &ids)
{
    QList<OpeItem> items;
    if (ids.isEmpty())
        return items;
    for (const QString &part : ids.split(QLatin1Char('|'))) {
        const QStringList f = part.split(QLatin1Char(','));
        if (f.size() >= 2 && !f[0].isEmpty())
            items.append({f[0], f[1]});
    }
    return items;
}

QString PointsRecord(const QList<OpeItem> &points, const QString &usage,
                     const TAlieaseList &catalogue)
{
    QStringList parts{QStringLiteral("4")};
    for (const OpeItem &p : points) {
        parts.append(QStringList{p.id, QStringLiteral("1"),
                                 FormatFixed(ItemPrice(catalogue, p.id, kTreatmentClass))}
                         .join(QLatin1Char(',')));
    }
    parts.append(SafeRecordText(usage));
    return parts.join(QLatin1Char('|'));
}

OpeOrder::OpeOrder(const TAlieaseList &catalogue)
    : m_catalogue(catalogue)
{
    Clear();
}

bool OpeOrder::IsValidCount(const QString &count)
{
    const std::optional<qint64> n = ParseWhole(count);
    return n && *n >= 1 && *n <= 30;
}

void OpeOrder::Clear()
{
    for (int i = 0; i < kLines; ++i) {
        at(i) = OpeLine();
        at(i).shown = i < kShownWhenEmpty;
    }
    method.clear();
}

int OpeOrder::firstOpen() const
{
    for (int i = 0; i < kLines; ++i) {
        if (!m_lines[static_cast<size_t>(i)].shown || m_lines[static_cast<size_t>(i)].isFree())
            return i;
    }
    return -1;
}

int OpeOrder::GetAcuMod()
{
    const int i = firstOpen();
    if (i >= 0) {
        at(i) = OpeLine();
        at(i).shown = true;
    }
    return i;
}

bool OpeOrder::chk(const QString &id) const
{
    for (const OpeLine &l : m_lines) {
        if (!l.isFree() && l.id == id)
            return true;
    }
    return false;
}

QStringList OpeOrder::AddItems(const QList<OpeItem> &items)
{
    QStringList notAdded;
    for (const OpeItem &item : items) {
        if (chk(item.id))
            continue;
        const int i = GetAcuMod();
        if (i < 0) {
            notAdded.append(item.name);
            continue;
        }
        OpeLine &l = at(i);
        const TAliease *e = FindItem(m_catalogue, item.id, kTreatmentClass);
        l.id = item.id;
        l.name = item.name;
        l.count = QStringLiteral("1");
        l.price = FormatFixed(e ? PriceFromDouble(e->price) : 0);
        l.missing = false;
        l.unlisted = e == nullptr;
    }
    return notAdded;
}

bool OpeOrder::AddItem(const TAliease &entry)
{
    const QString id = qs(entry.id);
    if (chk(id))
        return false;
    const int i = GetAcuMod();
    if (i < 0)
        return false;
    OpeLine &l = at(i);
    l.id = id;
    l.name = qs(entry.name);
    l.count = QStringLiteral("1");
    l.price = FormatFixed(PriceFromDouble(entry.price));
    l.missing = false;
    l.unlisted = false;
    return true;
}

QStringList OpeOrder::SetOpe(const QString &record, const NameLookup &nameOf)
{
    QStringList missing;
    if (record.size() < 2)
        return missing;
    const QStringList items = record.mid(2).split(QLatin1Char('|'));
    for (qsizetype n = 0; n + 1 < items.size(); ++n) {
        const QStringList f = items[n].split(QLatin1Char(','));
        if (f.size() != 3 || !ParseWhole(f[0]) || chk(f[0]))
            continue;
        const int i = GetAcuMod();
        if (i < 0)
            break;
        OpeLine &l = at(i);
        QString name = nameOf ? nameOf(f[0]) : QString();
        if (name.isEmpty()) {
            if (const TAliease *e = FindItem(m_catalogue, f[0], kTreatmentClass))
                name = qs(e->name);
        }
        l.missing = name.isEmpty();
        l.unlisted = false;
        if (l.missing) {
            missing.append(f[0]);
            name = QStringLiteral("停用项目%1").arg(f[0]);
        }
        l.id = f[0];
        l.name = name;
        l.count = f[1];
        l.price = f[2];
    }
    method = items.size() >= 2 ? items.last() : QString();
    return missing;
}

void OpeOrder::SetName(int i, const QString &name)
{
    OpeLine &l = at(i);
    l.name = name;
    if (name.trimmed().isEmpty()) {
        l.id.clear();
        l.count.clear();
        l.price.clear();
        l.missing = false;
        l.unlisted = false;
    }
}

void OpeOrder::SetCount(int i, const QString &count, bool typing)
{
    at(i).count = count;
    if (!typing || !sameCount)
        return;
    for (OpeLine &l : m_lines) {
        if (l.counted())
            l.count = count;
    }
}

void OpeOrder::ShowLine(int i)
{
    at(i).shown = true;
}

Money OpeOrder::CalaFee() const
{
    Money sum;
    for (const OpeLine &l : m_lines) {
        if (!l.counted() || !IsValidCount(l.count))
            continue;
        const std::optional<qint64> price = ParseFixed(l.price);
        if (price)
            sum += Money::Line(*price, *ParseWhole(l.count) * kFixedScale);
    }
    return sum;
}

int OpeOrder::ItemCount() const
{
    int n = 0;
    for (const OpeLine &l : m_lines)
        n += l.counted() ? 1 : 0;
    return n;
}

QString OpeOrder::ChkDosage() const
{
    for (const OpeLine &l : m_lines) {
        if (!l.counted())
            continue;
        const std::optional<qint64> n = ParseWhole(l.count);
        if (!n)
            return QStringLiteral("数量只能填写数字");
        if (*n > 30)
            return QStringLiteral("数量不能超过30");
        if (*n < 1)
            return QStringLiteral("数量不能小于1");
    }
    return {};
}

QString OpeOrder::GetSQL1(const QString &number) const
{
    QStringList entries;
    for (const OpeLine &l : m_lines) {
        if (l.counted())
            entries.append(QStringList{l.id, SafeRecordText(l.count.trimmed()), l.price}.join(
                QLatin1Char(',')));
    }
    if (entries.isEmpty())
        return {};
    QString m = SafeRecordText(method);
    m.remove(QRegularExpression(QStringLiteral("\\s")));
    return number + QLatin1Char('|') + entries.join(QLatin1Char('|')) + QLatin1Char('|') + m;
}

QList<OpeItem> OpeOrder::Items() const
{
    QList<OpeItem> items;
    for (const OpeLine &l : m_lines) {
        if (l.counted())
            items.append({l.id, l.name});
    }
    return items;
}

} // namespace hs::rx
