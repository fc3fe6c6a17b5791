#include "rx/print/print_sheet.h"

namespace hs {

namespace {
constexpr int kMethodLine = 30;
}

SheetPaper SheetPaperFromText(const QString &text)
{
    return text.trimmed().compare(QStringLiteral("A4"), Qt::CaseInsensitive) == 0 ? SheetPaper::A4
                                                                                  : SheetPaper::A5;
}

QString SheetPaperText(SheetPaper paper)
{
    return paper == SheetPaper::A4 ? QStringLiteral("A4") : QStringLiteral("A5");
}

QList<QStringList> SheetItemsFromText(const QString &foodHer)
{
    QList<QStringList> items;
    if (foodHer.isEmpty())
        return items;
    for (const QString &item : foodHer.split(u'|'))
        items.append(item.split(u','));
    return items;
}

QStringList SheetUsageFromText(const QString &useway)
{
    return useway.isEmpty() ? QStringList() : useway.split(u'|');
}

QStringList HerbalSheetItem(
    const QString &name, const QString &dosage, const QString &unit, const QString &note)
{
    const QString n = note.trimmed();
    return { name, dosage, n.isEmpty() ? unit : unit + QStringLiteral("（") + n + QStringLiteral("）") };
}

QString HerbalSheetUsage(const QString &days, const QString &useway, const QString &frequency,
    const QString &remark, const QString &decoction)
{
    return days + QStringLiteral("剂， ") + useway + QStringLiteral("，") + frequency
        + QStringLiteral("，") + remark + QStringLiteral("，") + decoction;
}

QList<QStringList> PatentSheetItems(const QString &rowNumber, const QString &name,
    const QString &quantity, const QString &bigUnit, const QString &dosage, const QString &unit,
    const QString &useway, const QString &frequency)
{
    QList<QStringList> items {
        { rowNumber + QStringLiteral("、") + name + QStringLiteral("--"), quantity, bigUnit }
    };
    const QString dose = dosage.trimmed();
    const QString way = useway.trimmed();
    const QString often = frequency.trimmed();
    QString how = way;
    if (!often.isEmpty())
        how += u'(' + often + u')';
    if (dose.isEmpty() && how.isEmpty())
        return items;
    const QString doseUnit = dose.isEmpty() ? QString() : unit.trimmed();
    const QString comma = !dose.isEmpty() && !how.isEmpty() ? QStringLiteral("，") : QString();
    items.append({ QStringLiteral(" 用法：--") + dose, doseUnit + comma, how });
    return items;
}

QStringList TreatmentSheetUsage(const QString &method)
{
    if (method.size() <= kMethodLine)
        return { method };
    const QString text = QStringLiteral("【操作方法】：") + method;
    QStringList lines;
    for (qsizetype i = 0; i < text.size(); i += kMethodLine)
        lines.append(text.mid(i, kMethodLine));
    return lines;
}

QDate VisitDateOfNumber(const QString &outpatNum)
{
    if (outpatNum.size() < 7 || outpatNum.at(6) != u'_')
        return {};
    const QDate d = QDate::fromString(outpatNum.left(6), QStringLiteral("yyMMdd"));
    // Two-digit years read as 19xx; visit numbers are of this century.
    return d.isValid() ? d.addYears(100) : d;
}

QString SheetFileBaseName(const QString &outpatNum, const QDateTime &at)
{
    QString safe;
    for (const QChar c : outpatNum) {
        const bool plain = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z')
            || (c >= u'A' && c <= u'Z') || c == u'-' || c == u'_';
        safe += plain ? c : u'_';
    }
    if (safe.isEmpty())
        safe = QStringLiteral("sheet");
    return safe + u'_' + at.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

} // namespace hs
