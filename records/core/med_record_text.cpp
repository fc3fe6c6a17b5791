#include "records/core/med_record_text.h"

#include "engine/knowledge_lookups.h"

#include <QStringList>

namespace hs {

namespace {

const QChar kBreak = QLatin1Char('\n');

std::string std8(const QString &s)
{
    return s.toStdString();
}

QString aliasName(const TAlieaseList &aliases, const char *type, const QString &id)
{
    bool ok = false;
    const int wanted = id.trimmed().toInt(&ok);
    if (!ok)
        return {};
    for (const TAliease &a : aliases) {
        if (a.types != type || a.stdTag != "1")
            continue;
        if (QString::fromStdString(a.id).toInt() == wanted)
            return QString::fromStdString(a.name);
    }
    return {};
}

} // namespace

QString GetSymName(const TAlieaseList &aliases, const QString &classId, const QString &id)
{
    if (classId == QLatin1String("9"))
        return aliasName(aliases, "8", id);
    if (classId == QLatin1String("10"))
        return aliasName(aliases, "2", id);
    return aliasName(aliases, "1", id);
}

QString GetSymBySymIds(const TAlieaseList &aliases, const QString &symIds)
{
    struct Group
    {
        QStringList classes;
        QString heading;
        QStringList names;
    };
    Group groups[] = {
        { { QStringLiteral("0"), QStringLiteral("1") }, QStringLiteral("【症状】"), {} },
        { { QStringLiteral("8") }, QStringLiteral("【疾病诊断】"), {} },
        { { QStringLiteral("5") }, QStringLiteral("【舌象】"), {} },
        { { QStringLiteral("6") }, QStringLiteral("【脉象】"), {} },
        { { QStringLiteral("9"), QStringLiteral("10") }, QStringLiteral("【诊断/辩证】"), {} },
    };
    QString text = symIds;
    text.remove(QLatin1Char(' '));
    const QStringList items = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const QStringList f = item.split(QLatin1Char(','));
        if (f.size() < 2)
            continue;
        for (Group &g : groups) {
            if (g.classes.contains(f.at(0))) {
                g.names.append(GetSymName(aliases, f.at(0), f.at(1)));
                break;
            }
        }
    }
    QString out;
    bool first = true;
    for (const Group &g : groups) {
        if (g.names.isEmpty())
            continue;
        // Every block but a leading symptom block starts on a line of its own.
        if (!(first && g.heading == QStringLiteral("【症状】")))
            out += kBreak;
        out += g.heading + kBreak + g.names.join(QStringLiteral("，"));
        first = false;
    }
    return out;
}

QString SetHerbRcd(const TAlieaseList &herbPrice, const QString &herbIds)
{
    const QStringList entries = herbIds.mid(2).split(QLatin1Char('|'));
    QStringList herbs;
    QString out;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QStringList f = entries.at(i).split(QLatin1Char(','));
        if (i + 1 < entries.size()) {
            if (f.size() == 3) {
                const QString name
                    = QString::fromStdString(GetHerbNameById(herbPrice, std8(f.at(0))));
                herbs.append(name + QLatin1Char(' ') + f.at(1) + QLatin1Char('g'));
            }
            continue;
        }
        out = herbs.join(QStringLiteral("，"));
        if (f.size() >= 5) {
            // Only the usage fields that hold something: no comma before nothing.
            QStringList usage;
            for (qsizetype k = 1; k <= 4; ++k) {
                if (!f.at(k).trimmed().isEmpty())
                    usage.append(f.at(k).trimmed());
            }
            out += kBreak + f.at(0) + QStringLiteral("剂，") + usage.join(QStringLiteral("，"));
        }
    }
    return out;
}

QString SetOpe(const TAlieaseList &aliases, const QString &acuIds)
{
    const QStringList entries = acuIds.mid(2).split(QLatin1Char('|'));
    QStringList names;
    QString out;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size()) {
            const QStringList f = entries.at(i).split(QLatin1Char(','));
            QString name;
            for (const TAliease &a : aliases) {
                if (a.types == "4" && QString::fromStdString(a.id) == f.at(0)) {
                    name = QString::fromStdString(a.name);
                    break;
                }
            }
            names.append(name + QLatin1Char(' ') + f.value(1) + QStringLiteral("次"));
            continue;
        }
        out = QStringLiteral("【取穴】") + kBreak + names.join(QStringLiteral("，")) + kBreak
            + QStringLiteral("【操作方法】") + kBreak + entries.at(i);
    }
    return out;
}

QString GetItems(
    const TAlieaseList &aliases, const TAlieaseList &herbPrice, const QString &prContent)
{
    QString first;
    QString second;
    QString acu;
    for (const QString &item : prContent.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        switch (item.front().toLatin1()) {
        case '1':
            first = SetHerbRcd(herbPrice, item);
            break;
        case '2':
            second = SetHerbRcd(herbPrice, item);
            break;
        case '4':
            acu = SetOpe(aliases, item);
            break;
        default:
            break;
        }
    }
    QString out;
    if (!first.isEmpty())
        out += QStringLiteral("【方剂】") + kBreak + first;
    if (!second.isEmpty())
        out += kBreak + QStringLiteral("【方剂】") + kBreak + second;
    if (!acu.isEmpty())
        out += kBreak + acu;
    return out;
}

QString OverridesText(const QList<MedOverride> &overrides)
{
    if (overrides.isEmpty())
        return {};
    QStringList lines { QStringLiteral("【用药确认】") };
    for (const MedOverride &o : overrides) {
        QString who = o.userName.trimmed();
        if (who.isEmpty())
            who = QStringLiteral("（未记录医生）");
        lines.append(o.confirmedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char(' ') + who
            + QStringLiteral(" 仍然使用：") + o.finding);
    }
    return lines.join(kBreak);
}

QString MedRecordText(
    const MedRecord &record, const TAlieaseList &aliases, const TAlieaseList &herbPrice)
{
    QStringList lines { QStringLiteral("姓名：") + record.Name };
    if (record.telOk)
        lines.append(QStringLiteral("电话：") + record.tel);
    lines.append(QStringLiteral("就诊时间：")
        + record.wrDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    lines.append(QString());
    lines.append(GetSymBySymIds(aliases, record.symIds));
    lines.append(GetItems(aliases, herbPrice, record.prContent));
    const QString overrides = OverridesText(record.overrides);
    if (!overrides.isEmpty())
        lines.append(overrides);
    return lines.join(kBreak);
}

} // namespace hs
