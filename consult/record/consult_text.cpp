#include "consult/record/consult_text.h"

#include "consult/record/visit_record.h"

namespace hs {

namespace {

const QString kDiagnosisSeparator = QStringLiteral("，");

QString itemOf(const QString &category, const VisitChip &chip, bool ownSexAndMark)
{
    const QString sex = ownSexAndMark ? chip.gender : QStringLiteral("3");
    const QChar flag = ownSexAndMark && chip.main ? u'1' : u'0';
    return category + u',' + chip.id + u',' + sex + u',' + flag;
}

const char *aliasTypeOf(const QString &category)
{
    if (category == u"9")
        return "8";
    if (category == u"10")
        return "2";
    return "1";
}

QString standardName(const TAlieaseList &aliases, const char *type, const std::string &id)
{
    for (const TAliease &a : aliases) {
        if (a.types == type && a.stdTag == "1" && a.id == id)
            return QString::fromStdString(a.name);
    }
    return {};
}

} // namespace

QString DiagnosisName(const QString &label)
{
    const QString trimmed = label.trimmed();
    qsizetype cut = trimmed.indexOf(u' ');
    if (cut < 0)
        cut = trimmed.indexOf(kDiagnosisSeparator);
    return cut < 0 ? trimmed : trimmed.left(cut);
}

MedTexts GetMed(const ConsultSelection &s)
{
    QStringList items;
    MedTexts out;
    for (const VisitChip &c : s.diseases)
        items.append(itemOf(QStringLiteral("8"), c, true));
    for (const VisitChip &c : s.symptoms) {
        items.append(itemOf(QStringLiteral("0"), c, true));
        if (c.main)
            out.primaryId = c.id;
    }
    for (const VisitChip &c : s.tongues)
        items.append(itemOf(QStringLiteral("5"), c, false));
    for (const VisitChip &c : s.pulses)
        items.append(itemOf(QStringLiteral("6"), c, false));
    for (const VisitChip &c : s.diagnoses)
        items.append(itemOf(c.classId, c, false));
    out.symIds = items.join(u'|');
    out.tcmDisease = GetMed_1(s);
    return out;
}

QString GetMed_1(const ConsultSelection &s)
{
    QStringList names;
    for (const VisitChip &c : s.diagnoses)
        names.append(DiagnosisName(c.name));
    return names.join(kDiagnosisSeparator);
}

SymIdsParse GetSymBySymIds(
    const QString &symIds, const TAlieaseList &aliases, const QString &tcmDisease)
{
    SymIdsParse out;
    QString text = symIds;
    text.remove(u' ');
    if (text.isEmpty())
        return out;
    const QStringList storedNames = tcmDisease.split(kDiagnosisSeparator);
    ConsultSelection &sel = out.selection;
    for (const QString &item : text.split(u'|')) {
        const QStringList f = item.split(u',');
        bool isNumber = false;
        const qlonglong id = f.size() >= 4 ? f.at(1).toLongLong(&isNumber) : 0;
        if (!isNumber) {
            qCWarning(lcVisitRecord) << "damaged symIds item" << item;
            out.selection = {};
            out.error = QStringLiteral("就诊记录的病史项“%1”无法读取").arg(item);
            return out;
        }
        const QString &c = f.at(0);
        VisitChip chip;
        chip.classId = c;
        chip.id = QString::number(id);
        chip.name = standardName(aliases, aliasTypeOf(c), chip.id.toStdString());
        if (c == u"0" || c == u"1" || c == u"8") {
            chip.gender = f.at(2);
            chip.main = f.at(3) == u"1";
            (c == u"8" ? sel.diseases : sel.symptoms).append(chip);
        } else if (c == u"5" || c == u"6") {
            chip.gender = f.at(2);
            (c == u"5" ? sel.tongues : sel.pulses).append(chip);
        } else if (c == u"9" || c == u"10") {
            const qsizetype bracket = chip.name.indexOf(u'[');
            chip.name = (bracket < 0 ? chip.name : chip.name.left(bracket)).trimmed();
            const qsizetype slot = sel.diagnoses.size();
            if (chip.name.isEmpty() && slot < storedNames.size())
                chip.name = storedNames.at(slot).trimmed();
            sel.diagnoses.append(chip);
        } else {
            qCWarning(lcVisitRecord) << "symIds item of an unknown category left out:" << item;
            out.skipped.append(item);
        }
    }
    return out;
}

PrContentParts SplitPrContent(const QString &prContent)
{
    PrContentParts out;
    for (const QString &part : prContent.split(u'&', Qt::SkipEmptyParts)) {
        QString *slot = nullptr;
        switch (part.at(0).unicode()) {
        case u'1':
            slot = &out.herbal1;
            break;
        case u'2':
            slot = &out.herbal2;
            break;
        case u'3':
            slot = &out.patent;
            break;
        case u'4':
            slot = &out.treatment;
            break;
        default:
            break;
        }
        if (slot && slot->isEmpty()) {
            *slot = part;
        } else {
            qCWarning(lcVisitRecord) << "prescription part left out:" << part;
            out.unknown.append(part);
        }
    }
    return out;
}

} // namespace hs
