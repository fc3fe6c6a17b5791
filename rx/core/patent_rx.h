#pragma once

#include "engine/taliease.h"
#include "data/text/money.h"

#include <QString>

#include <array>

namespace hs::rx {

// One row of the patent-medicine grid.
struct PatentRow
{
    QString no; // 序号
    QString name;
    QString dosage;
    QString unit;
    QString useway;
    QString fq;
    QString meal;
    QString qty;     // 数量 (packages)
    QString bigUnit; // package unit
    QString price;   // per package, catalogue precision
    QString id;

    bool holds() const { return !name.isEmpty(); }
};

// The patent-medicine prescription without its grid: five rows, the total and
// the check before printing. A quantity is a whole number of packages, 1 or more.
class PatentRx
{
public:
    static constexpr int kRows = 5;

    PatentRx() = default;

    const PatentRow &row(int r) const { return m_rows[static_cast<size_t>(r)]; }
    PatentRow &row(int r) { return m_rows[static_cast<size_t>(r)]; }

    void Clear();
    bool chkHerbId(const QString &id) const;
    // Writes the medicine into row r (0-based); false when it is in the grid
    // already.
    bool Choose(int r, const TAliease &entry);
    void DelRow(int r);
    void SetOrd();

    Money CalaFee() const;
    int Count() const; // rows priced: a name, a quantity and a price
    QString ChkDosage() const;

    static bool IsValidQty(const QString &qty);

private:
    std::array<PatentRow, kRows> m_rows;
};

} // namespace hs::rx
