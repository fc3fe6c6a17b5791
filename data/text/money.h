#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace hs {

// Fixed-point decimals, the one form the program reads, computes and shows
// money, dosages and quantities in.
//
// Catalogue prices keep four decimals: a price is held as an integer count of
// 1/10000 yuan. Dosages and quantities are read with up to four decimals too,
// so the product of a price and a quantity is exact in 1/10^8 yuan.
inline constexpr int kFixedDecimals = 4;
inline constexpr qint64 kFixedScale = 10000;

// The parser: a plain decimal number ("12", "0.35", "-3", " 6 ") as an
// integer of kFixedDecimals decimals; nullopt for anything else ("10g", "1e3",
// "", "1.23456", more than 12 digits before the point).
std::optional<qint64> ParseFixed(QStringView text);

// A whole number ("3", "+3", " 30 "); nullopt for "2.5", "3次", "".
std::optional<qint64> ParseWhole(QStringView text);

// The catalogue's floating price turned into 1/10000 yuan, once, on reading.
qint64 PriceFromDouble(double price);

// The formatter: a value of kFixedDecimals decimals as text with at least
// minDecimals and at most four decimals. Prices take two: 1500 -> "0.15",
// 123600 -> "12.36", 625 -> "0.0625"; quantities none: 125000 -> "12.5",
// 30000 -> "3".
QString FormatFixed(qint64 value, int minDecimals = 2);

// A sum of money, exact in 1/10^8 yuan (price x quantity never loses a digit).
// Totals are rounded once, where they are shown or stored.
class Money
{
public:
    Money() = default;

    // price in 1/10000 yuan times a quantity with four decimals.
    static Money Line(qint64 price, qint64 quantity);
    // An amount in 1/10000 yuan.
    static Money Fixed(qint64 amount);
    // An amount as the database hands a stored decimal column back (text,
    // a number, a real from SQLite; NULL or empty is nothing).
    static Money Stored(const QVariant &value);

    Money &operator+=(const Money &other);
    Money operator+(const Money &other) const;
    Money operator-() const;
    Money operator*(qint64 factor) const;
    bool operator==(const Money &other) const = default;

    // Whole yuan, halves away from zero: what the screens show and what a
    // visit stores as its fee.
    qint64 Yuan() const;
    // Fen (1/100 yuan), halves away from zero: the statistics' sums.
    qint64 Fen() const;
    // 1/10000 yuan (the catalogue's precision), halves away from zero.
    qint64 E4() const;
    // The whole-yuan text of the screens ("14").
    QString YuanText() const;
    // The exact amount with as many decimals as needed (tests, logs).
    QString ExactText() const;

private:
    __int128 m_e8 = 0;
};

} // namespace hs
