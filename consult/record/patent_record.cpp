#include "consult/record/patent_record.h"

#include "consult/record/visit_record.h"

#include <QStringList>

namespace hs {

namespace {
constexpr int kFields = 9;
}

QString PatentRecordText(const QList<PatentLine> &lines)
{
    QString text;
    for (const PatentLine &l : lines) {
        if (l.id.trimmed().isEmpty())
            continue;
        text += u'|'
            + QStringList { l.id, l.dosage, l.unit, l.useway, l.frequency, l.meal, l.quantity,
                  l.bigUnit, l.price }
                  .join(u',');
    }
    return text.isEmpty() ? QString() : u'3' + text;
}

QList<PatentLine> ParsePatentRecord(const QString &record)
{
    QList<PatentLine> out;
    if (!record.startsWith(QStringLiteral("3|")))
        return out;
    for (const QString &entry : record.mid(2).split(u'|', Qt::SkipEmptyParts)) {
        const QStringList f = entry.split(u',');
        if (f.size() != kFields) {
            qCWarning(lcVisitRecord) << "patent-medicine entry left out:" << entry;
            continue;
        }
        out.append({ f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8] });
    }
    return out;
}

} // namespace hs
