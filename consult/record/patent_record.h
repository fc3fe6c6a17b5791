#pragma once

#include <QList>
#include <QString>

namespace hs {

// One row of the patent-medicine grid as a saved visit keeps it. The name is
// not stored: it comes back from the catalogue by id, like a herb's.
struct PatentLine
{
    QString id; // catalogue id (classId "2")
    QString dosage; // per intake
    QString unit; // dosage unit
    QString useway; // 用法
    QString frequency; // 频次
    QString meal; // 饭前/饭后
    QString quantity; // number of packages
    QString bigUnit; // package unit
    QString price; // unit price text, as the catalogue gives it

    bool operator==(const PatentLine &) const = default;
};

// The patent-medicine part of prContent: "3", then for each row with an id
// "|" + id, dosage, unit, usage, frequency, meal timing, quantity, package
// unit and price joined by ","; empty without rows. The grid's texts must not
// hold "|", "," or "&" (the editor refuses them as it does for herbs).
QString PatentRecordText(const QList<PatentLine> &lines);

// The rows of a "3|…" part; an entry without its nine fields is left out.
QList<PatentLine> ParsePatentRecord(const QString &record);

} // namespace hs
