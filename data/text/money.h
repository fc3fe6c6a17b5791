#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace hs::rx {

// Catalogue prices keep four decimals: a price is held as an integer count of
// 1/10000 yuan. Dosages and quantities are read with up to four decimals too,
// so the product of a price and a quantity is exact in 1/10^8 yuan.
inline constexpr int kDecimals = 4;
inline constexpr qint64 kScale = 10000;

// A plain decimal number ("12", "0.35", "-3", " 6 ") as an integer of
// kDecimals decimals; nullopt for anything else ("10g", "1e3", "", "1.23456",
// more than 12 digits before the point).
std::optional<qint64> ParseFixed(QStringView text);

// The catalogue's floating price turned into 1/10000 yuan, once, on reading.
qint64 PriceFromDouble(double price);

// A price of 1/10000 yuan as text with at least two and at most four
// decimals: 1500 -> "0.15", 123600 -> "12.36", 625 -> "0.0625".
QString FormatPrice(qint64 price);

// A whole number ("3", "+3", " 30 "); nullopt for "2.5", "3次", "".
std::optional<qint64> ParseWhole(QStringView text);

// A sum of money, exact in 1/10^8 yuan (price x quantity never loses a digit).
// Totals are rounded once, where they are shown or stored.
class Money
{
public:
    Money() = default;

    // price in 1/10000 yuan times a quantity with four decimals.
    static Money Line(qint64 price, qint64 quantity);

    Money &operator+=(const Money &other);
    Money operator*(qint64 factor) const;
    bool operator==(const Money &other) const = default;

    // Whole yuan, halves away from zero: what the screens show.
    qint64 Yuan() const;
    // Fen (1/100 yuan), halves away from zero: what a visit stores as its fee.
    qint64 Fen() const;
    // 1/10000 yuan (the catalogue's precision), halves away from zero: an
    // order's amount handed to the visit, which adds the orders and rounds once.
    qint64 E4() const;
    // The whole-yuan text of the screens ("14").
    QString YuanText() const;
    // The exact amount with as many decimals as needed (tests, logs).
    QString ExactText() const;

private:
    __int128 m_e8 = 0;
};

} // namespace hs::rx
