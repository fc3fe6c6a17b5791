#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hs::rx {

// One item of a herb list text: "id,name,dosage,unit", items joined by "|".
// The formula panel, the herb groups and the editors hand herbs over in this
// form; an item without exactly four fields is not a herb and is left out.
struct HerbItem
{
    QString id;
    QString name;
    QString dosage;
    QString unit;
    bool operator==(const HerbItem &) const = default;
};

QList<HerbItem> ParseHerbList(const QString &text);
QString JoinHerbList(const QList<HerbItem> &items);
// The names of a herb list text joined by "," (the adjustment rows show them).
QString HerbListNames(const QString &text);

// Stored order texts are split at "|", "," and "&" with no quoting; typed text
// that reaches them takes the full-width forms "｜", "，", "＆" instead, so a
// later restore splits them where they were written.
QString SafeRecordText(const QString &typed);
bool HasRecordSeparator(const QString &text);

// Short formula names. Reference labels cut before the first "（", else the
// first "("; tab captions before the first "(", else the first "（".
QString ShortRefName(const QString &name);
QString ShortTabName(const QString &name);

} // namespace hs::rx
