#include "rx/core/patent_rx.h"

#include "rx/core/catalogue.h"

namespace hs::rx {

bool PatentRx::IsValidQty(const QString &qty)
{
    const std::optional<qint64> n = ParseWhole(qty);
    return n && *n >= 1 && *n <= 9999;
}

void PatentRx::Clear()
{
    m_rows.fill(PatentRow());
}

bool PatentRx::chkHerbId(const QString &id) const
{
    for (const PatentRow &r : m_rows) {
        if (r.holds() && r.id == id)
            return true;
    }
    return false;
}

bool PatentRx::Choose(int r, const TAliease &entry)
{
    const QString id = qs(entry.id);
    if (chkHerbId(id))
        return false;
    PatentRow &row = m_rows[static_cast<size_t>(r)];
    row.name = qs(entry.name);
    row.dosage = qs(entry.dosage);
    row.unit = qs(entry.units);
    row.useway = qs(entry.useway);
    row.fq.clear();
    row.meal = QStringLiteral("饭后");
    row.qty.clear();
    row.bigUnit = qs(entry.bigUnit);
    row.price = FormatFixed(PriceFromDouble(entry.price));
    row.id = id;
    SetOrd();
    return true;
}

void PatentRx::DelRow(int r)
{
    m_rows[static_cast<size_t>(r)] = PatentRow();
}

void PatentRx::SetOrd()
{
    for (int r = 0; r < kRows; ++r) {
        if (m_rows[static_cast<size_t>(r)].holds())
            m_rows[static_cast<size_t>(r)].no = QString::number(r + 1);
    }
}

Money PatentRx::CalaFee() const
{
    Money sum;
    for (const PatentRow &r : m_rows) {
        if (!r.holds() || r.qty.isEmpty() || r.price.isEmpty() || !IsValidQty(r.qty))
            continue;
        if (const std::optional<qint64> price = ParseFixed(r.price))
            sum += Money::Line(*price, *ParseWhole(r.qty) * kFixedScale);
    }
    return sum;
}

int PatentRx::Count() const
{
    int n = 0;
    for (const PatentRow &r : m_rows)
        n += r.holds() && !r.qty.isEmpty() && !r.price.isEmpty() ? 1 : 0;
    return n;
}

QString PatentRx::ChkDosage() const
{
    for (const PatentRow &r : m_rows) {
        if (!r.holds())
            continue;
        if (r.qty.trimmed().isEmpty())
            return r.name + QStringLiteral("数量没有填写");
        const std::optional<qint64> n = ParseWhole(r.qty);
        if (!n)
            return r.name + QStringLiteral("数量只能填写数字");
        if (*n < 1)
            return r.name + QStringLiteral("数量不能小于1");
    }
    return {};
}

} // namespace hs::rx
