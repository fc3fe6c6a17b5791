#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace hs {

// Paper of the printed sheet: set.ini SET/Paper, "A5" (default) or "A4".
enum class SheetPaper { A5, A4 };
SheetPaper SheetPaperFromText(const QString &text);
QString SheetPaperText(SheetPaper paper);

// One prescription sheet, as the order on the front tab hands it to printing.
// The caller fills it from the editor, the patient bar and the sign-in values;
// nothing here reads a window.
struct PrintSheet
{
    QString clinicName; // ShopName
    QString title; // "处方" for herbal and patent orders, "针灸单" for treatments
    QString outpatNum; // the visit number, printed after "ID："
    QDate visitDate; // printed after "日期：": the visit's date, not the printing day
    QString patName;
    QString gender;
    QString age;
    QString tel;
    QString diagnosis; // GetMed_1; empty prints the label alone
    QString groupTitle; // PreName: printed above the items (an empty one keeps its line)
    // FoodHer: the items, each of two or three fields. Three fields print as
    // "first  second third", two as "first  second". Items stand three to a
    // row; an item whose first field holds "--" starts a row of its own, each
    // "-" of that field printed as four blanks.
    QList<QStringList> items;
    QStringList usage; // Useway: one printed line each (wrapped when too long)
    QString fee; // the amount as the editor shows it
    QString doctor; // UserName
    QDateTime printedAt; // printed after "打印时间："
};

// The label before the diagnosis, the same on the preview, the paper and PDF.
inline constexpr char kDiagnosisLabel[] = "中医辨证/诊断：";

// FoodHer and Useway texts as the editors' print groups carry them: items
// split at "|" and fields at ","; usage lines split at "|".
QList<QStringList> SheetItemsFromText(const QString &foodHer);
QStringList SheetUsageFromText(const QString &useway);

// A herb line of an editor: name, dosage text, unit text; a decoction note
// (先煎, 后下, 包煎, 另煎 ...) follows the unit in brackets, so the pharmacy
// reads it where it reads the dose: "薄荷  6g（后下）".
QStringList HerbalSheetItem(const QString &name, const QString &dosage, const QString &unit,
    const QString &note = {});
// The herbal usage line: days + "剂， " + usage + "，" + frequency + "，" +
// remark + "，" + decoction.
QString HerbalSheetUsage(const QString &days, const QString &useway, const QString &frequency,
    const QString &remark, const QString &decoction);

// The items of a patent-medicine row (row number, name, quantity, package
// unit; then the usage row with only what is filled: no empty brackets, no
// comma before nothing, and no usage row when dose, usage and frequency are
// all empty).
QList<QStringList> PatentSheetItems(const QString &rowNumber, const QString &name,
    const QString &quantity, const QString &bigUnit, const QString &dosage, const QString &unit,
    const QString &useway, const QString &frequency);

// The treatment order's method: one line when it has at most 30 characters;
// otherwise "【操作方法】：" + the text, cut every 30 characters.
QStringList TreatmentSheetUsage(const QString &method);

// The visit's date from its number ("yymmdd_…"); invalid when the number does
// not start with a date.
QDate VisitDateOfNumber(const QString &outpatNum);

// The file name (without folder or suffix) of a saved sheet: the visit number
// (characters other than letters, digits, "-" and "_" replaced by "_") and the
// moment, "yyyyMMdd_HHmmss", so every save keeps its own file.
QString SheetFileBaseName(const QString &outpatNum, const QDateTime &at);

} // namespace hs
