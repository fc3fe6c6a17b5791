#include "rx/core/safety_checker.h"

#include "rx/core/catalogue.h"
#include "data/text/money.h"

#include <QRegularExpression>

#include <algorithm>

namespace hs::rx {

QStringList SplitIds(const QString &text)
{
    static const QRegularExpression sep(QStringLiteral("[,|、，\\s]+"));
    QStringList ids = text.split(sep, Qt::SkipEmptyParts);
    for (QString &id : ids)
        id = id.trimmed();
    return ids;
}

QString PregnancyQuestion()
{
    return QStringLiteral("患者为育龄女性：是否怀孕？确认未怀孕方可仍然使用。");
}

int Finding::Rank() const
{
    switch (kind) {
    case Kind::Incompatible:
        return rule == QStringLiteral("十八反") ? 0 : 1;
    case Kind::Taboo:
    case Kind::PregnancyAsk:
        return rule == QStringLiteral("孕妇慎用") ? 6 : 2;
    case Kind::OverMax:
        return 3;
    case Kind::ChildDose:
    case Kind::AgeNotGiven:
        return 4;
    case Kind::Toxic:
        return level == Level::Warning ? 3 : 5;
    case Kind::OverUsual:
        return 7;
    case Kind::Decoction:
        return 8;
    }
    return 8;
}

SafetyChecker::SafetyChecker(const TAlieaseList &catalogue, MaxDoseFn maxDose)
    : m_catalogue(catalogue)
    , m_maxDose(std::move(maxDose))
{
}

namespace {

const QStringList &decoctionNotes()
{
    static const QStringList notes{QStringLiteral("先煎"), QStringLiteral("后下"),
                                   QStringLiteral("包煎"), QStringLiteral("烊化"),
                                   QStringLiteral("冲服"), QStringLiteral("另煎")};
    return notes;
}

QString grams(qint64 fixed)
{
    QString s = FormatFixed(fixed);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s + QLatin1Char('g');
}

// The nineteen fears (十九畏) after the song of 《珍珠囊补遗药性赋》 as the textbook
// 《中药学》 (用药禁忌·配伍禁忌) gives it; every other pair of the catalogue's sbf
// lists is one of the eighteen clashes (十八反).
bool nineteenFears(const QString &a, const QString &b)
{
    static const struct
    {
        QStringList one;
        QStringList other;
    } fears[] = {
        {{QStringLiteral("硫黄")}, {QStringLiteral("朴硝"), QStringLiteral("芒硝"), QStringLiteral("玄明粉")}},
        {{QStringLiteral("水银")}, {QStringLiteral("砒霜")}},
        {{QStringLiteral("狼毒")}, {QStringLiteral("密陀僧")}},
        {{QStringLiteral("巴豆")}, {QStringLiteral("牵牛")}},
        {{QStringLiteral("丁香")}, {QStringLiteral("郁金")}},
        {{QStringLiteral("川乌"), QStringLiteral("草乌")}, {QStringLiteral("犀角")}},
        {{QStringLiteral("牙硝"), QStringLiteral("芒硝"), QStringLiteral("朴硝")}, {QStringLiteral("三棱")}},
        {{QStringLiteral("官桂"), QStringLiteral("肉桂")}, {QStringLiteral("赤石脂")}},
        {{QStringLiteral("人参"), QStringLiteral("红参")}, {QStringLiteral("五灵脂")}},
    };
    auto holds = [](const QString &name, const QStringList &keys) {
        return std::any_of(keys.cbegin(), keys.cend(), [&](const QString &k) { return name.contains(k); });
    };
    for (const auto &f : fears) {
        if ((holds(a, f.one) && holds(b, f.other)) || (holds(b, f.one) && holds(a, f.other)))
            return true;
    }
    return false;
}

Finding make(Finding::Kind kind, Finding::Level level, QStringList herbIds, QString text, QString rule,
             QString key)
{
    Finding f;
    f.kind = kind;
    f.level = level;
    f.herbIds = std::move(herbIds);
    f.text = std::move(text);
    f.rule = std::move(rule);
    f.key = std::move(key);
    return f;
}

} // namespace

QList<Finding> SafetyChecker::Check(const QList<SafetyHerb> &herbs, const VisitSymptoms &visit,
                                    const std::optional<PatientFacts> &patient) const
{
    QList<Finding> out;
    QList<const TAliease *> entries;
    for (const SafetyHerb &h : herbs)
        entries.append(FindItem(m_catalogue, h.id, h.patent() ? kPatentClass : kHerbClass));
    const AgeDose age = patient ? AgeDoseOf(patient->age) : AgeDose();
    const bool askPregnancy = patient && ChildBearingAge(*patient) && visit.NameOf(kPregnancySymptom).isEmpty();

    for (qsizetype a = 0; a < herbs.size(); ++a) {
        const SafetyHerb &h = herbs[a];
        const TAliease *e = entries[a];
        if (!e)
            continue;
        // Pairs, each once, across both editors.
        const QStringList bad = h.patent() ? QStringList() : SplitIds(qs(e->sbf));
        for (qsizetype b = a + 1; b < herbs.size(); ++b) {
            if (h.patent() || herbs[b].patent())
                continue;
            const TAliease *o = entries[b];
            const bool hit = bad.contains(herbs[b].id)
                             || (o && SplitIds(qs(o->sbf)).contains(h.id));
            if (!hit || herbs[b].id == h.id)
                continue;
            const bool fear = nineteenFears(h.name, herbs[b].name);
            QStringList ids{h.id, herbs[b].id};
            ids.sort();
            out.append(make(Finding::Kind::Incompatible, Finding::Level::Warning, {h.id, herbs[b].id},
                            fear ? QStringLiteral("%1与%2相畏（十九畏）").arg(h.name, herbs[b].name)
                                 : QStringLiteral("%1与%2相反（十八反）").arg(h.name, herbs[b].name),
                            fear ? QStringLiteral("十九畏") : QStringLiteral("十八反"),
                            QStringLiteral("pair:") + ids.join(QLatin1Char('+'))));
        }
        const QString tox = qs(e->toxicity).trimmed();
        if (!tox.isEmpty()) {
            const bool great = tox.contains(QStringLiteral("大毒"));
            out.append(make(Finding::Kind::Toxic, great ? Finding::Level::Warning : Finding::Level::Caution,
                            {h.id}, QStringLiteral("%1%2").arg(h.name, tox),
                            great ? QStringLiteral("有大毒") : QStringLiteral("有毒"),
                            QStringLiteral("tox:") + h.id));
        }
        const QString degree = qs(e->pregnancy).trimmed();
        for (const QString &sym : SplitIds(qs(e->taboo))) {
            const QString symName = visit.NameOf(sym);
            const bool pregnancy = PadSymId(sym) == PadSymId(kPregnancySymptom) && !degree.isEmpty();
            if (symName.isEmpty()) {
                // Not on the visit: a woman of child-bearing age may be pregnant unknown to it.
                if (askPregnancy && pregnancy && degree == QStringLiteral("禁用"))
                    out.append(make(Finding::Kind::PregnancyAsk, Finding::Level::Warning, {h.id},
                                    QStringLiteral("%1孕妇禁用：育龄女性，未标明是否怀孕").arg(h.name),
                                    QStringLiteral("孕妇禁用"), QStringLiteral("pregnant?:") + h.id));
                continue;
            }
            if (pregnancy) {
                const QString rule = QStringLiteral("孕妇") + degree;
                out.append(make(Finding::Kind::Taboo,
                                degree == QStringLiteral("禁用") ? Finding::Level::Warning
                                                                 : Finding::Level::Caution,
                                {h.id}, QStringLiteral("%1%2（%3）").arg(h.name, rule, symName), rule,
                                QStringLiteral("taboo:%1:%2").arg(h.id, PadSymId(sym))));
            } else {
                out.append(make(Finding::Kind::Taboo, Finding::Level::Warning, {h.id},
                                QStringLiteral("%1不宜用于%2").arg(h.name, symName), QStringLiteral("禁忌"),
                                QStringLiteral("taboo:%1:%2").arg(h.id, PadSymId(sym))));
            }
        }
        if (h.patent())
            continue; // a patent medicine's dose is in its own units, not grams
        const std::optional<qint64> dose = ParseFixed(h.dosage);
        // 0 when the catalogue gives no maximum.
        const qint64 maxDose = m_maxDose ? ParseFixed(m_maxDose(h.id)).value_or(0) : 0;
        const std::optional<qint64> usual = ParseFixed(qs(e->dosage));
        if (dose && maxDose > 0 && *dose > maxDose) {
            out.append(make(Finding::Kind::OverMax, Finding::Level::Warning, {h.id},
                            QStringLiteral("%1用量%2超过最大量%3").arg(h.name, grams(*dose), grams(maxDose)),
                            QStringLiteral("超过最大量"), QStringLiteral("max:%1:%2").arg(h.id).arg(*dose)));
        } else if (dose && usual && *usual > 0 && *dose > *usual) {
            out.append(make(Finding::Kind::OverUsual, Finding::Level::Caution, {h.id},
                            QStringLiteral("%1用量%2超过常用量%3").arg(h.name, grams(*dose), grams(*usual)),
                            QStringLiteral("超过常用量"), QStringLiteral("usual:%1:%2").arg(h.id).arg(*dose)));
        }
        // A child's dose: a line not scaled for the age is held against the child's
        // share of the usual adult dose (of the maximum when no usual dose is known).
        if (age.scales() && h.adultDosage.isEmpty() && dose) {
            const qint64 reference = usual && *usual > 0 ? *usual : maxDose;
            const qint64 share = reference * age.num / age.den;
            if (reference > 0 && *dose > share)
                out.append(make(Finding::Kind::ChildDose, Finding::Level::Warning, {h.id},
                                QStringLiteral("%1用量%2为成人量：%3，约%4以内（%5）")
                                    .arg(h.name, grams(*dose), age.Rule(), grams(share), ChildDoseSource()),
                                QStringLiteral("小儿用量"), QStringLiteral("child:%1:%2").arg(h.id).arg(*dose)));
        }
        const QString way = qs(e->useway).trimmed();
        if (decoctionNotes().contains(way))
            out.append(make(Finding::Kind::Decoction, Finding::Level::Note, {h.id}, way, QString(),
                            QStringLiteral("way:") + h.id));
    }
    const bool anyHerb = std::any_of(herbs.cbegin(), herbs.cend(), [](const SafetyHerb &h) { return !h.patent(); });
    if (patient && anyHerb && age.band == AgeDose::Band::NotGiven)
        out.append(make(Finding::Kind::AgeNotGiven, Finding::Level::Caution, {},
                        QStringLiteral("未填写年龄（或不满1周岁）：小儿用量须按年龄折算，请核对"
                                       "（新生儿用成人量的1/6，乳婴儿1/3；%1）").arg(ChildDoseSource()),
                        QStringLiteral("小儿用量"), QStringLiteral("age:none")));
    return out;
}

QList<Finding> SafetyChecker::About(const QList<Finding> &all, const QString &herbId)
{
    QList<Finding> r;
    for (const Finding &f : all) {
        if (f.herbIds.contains(herbId))
            r.append(f);
    }
    return r;
}

QString SafetyChecker::Tooltip(const QList<Finding> &about)
{
    QStringList t;
    for (const Finding &f : about)
        t.append(f.text);
    return t.join(QLatin1Char('\n'));
}

Finding::Level SafetyChecker::Worst(const QList<Finding> &about)
{
    Finding::Level worst = Finding::Level::Note;
    for (const Finding &f : about) {
        if (static_cast<int>(f.level) > static_cast<int>(worst))
            worst = f.level;
    }
    return worst;
}

bool SafetyChecker::AsksPregnancy(const QList<Finding> &all)
{
    return std::any_of(all.cbegin(), all.cend(),
                       [](const Finding &f) { return f.kind == Finding::Kind::PregnancyAsk; });
}

QString SafetyChecker::ConfirmText(const QList<Finding> &all)
{
    QList<Finding> asked;
    for (const Finding &f : all) {
        if (f.needsConfirm())
            asked.append(f);
    }
    if (asked.isEmpty())
        return {};
    std::stable_sort(asked.begin(), asked.end(),
                     [](const Finding &a, const Finding &b) { return a.Rank() < b.Rank(); });
    // Severe findings (十八反, 十九畏, 孕妇禁用, 超过最大量, 小儿用量) first, then the cautions.
    QStringList severe;
    QStringList caution;
    int n = 0;
    for (const Finding &f : asked) {
        const QString line = QStringLiteral("%1. 【%2】%3").arg(++n).arg(f.rule, f.text);
        (f.Rank() <= 4 ? severe : caution).append(line);
    }
    QString text = QStringLiteral("本处方有以下用药提示，请确认：");
    if (!severe.isEmpty())
        text += QStringLiteral("\n严重：\n") + severe.join(QLatin1Char('\n'));
    if (!caution.isEmpty())
        text += QStringLiteral("\n注意：\n") + caution.join(QLatin1Char('\n'));
    if (NeedsReason(asked))
        text += QLatin1Char('\n') + ReasonRequest();
    if (AsksPregnancy(asked))
        text += QLatin1Char('\n') + PregnancyQuestion();
    return text;
}

QStringList OverdoseSheetLines(const QList<Override> &overrides, const QList<HerbItem> &items)
{
    QStringList lines;
    for (const HerbItem &h : items) {
        const QString what = h.name + QStringLiteral("用量") + h.dosage + QStringLiteral("g超过最大量");
        // The latest confirmation of this dose.
        for (auto o = overrides.crbegin(); o != overrides.crend(); ++o) {
            if (o->kind != Finding::Kind::OverMax || !o->herbIds.contains(h.id) || !o->text.contains(what))
                continue;
            const QString finding = o->text.section(QStringLiteral("】"), 1);
            lines.append(QStringLiteral("超量：%1；医生：%2").arg(finding, o->userName));
            break;
        }
    }
    return lines;
}

bool NeedsReason(const QList<Finding> &asked)
{
    return std::any_of(asked.cbegin(), asked.cend(),
                       [](const Finding &f) { return f.kind == Finding::Kind::OverMax; });
}

QString ReasonRequest()
{
    return QStringLiteral("超过最大量须写明理由，理由与医生姓名打印在处方上。");
}

bool SafetyGate::Pass(const QList<Finding> &findings, const ConfirmFn &confirm)
{
    // Only what was not confirmed before (at apply, or an earlier save) is asked.
    QList<Finding> fresh;
    QSet<QString> keys;
    for (const Finding &f : findings) {
        if (!f.needsConfirm() || m_confirmed.contains(f.key) || keys.contains(f.key))
            continue;
        keys.insert(f.key);
        fresh.append(f);
    }
    if (fresh.isEmpty())
        return true;
    // Without a way to ask, the findings stay on the lines; never block silently.
    if (confirm && !confirm(SafetyChecker::ConfirmText(fresh)))
        return false;
    m_confirmed.unite(keys);
    const QDateTime at = now ? now() : QDateTime::currentDateTime();
    const QString why = reason ? reason().trimmed() : QString();
    for (const Finding &f : fresh) {
        Override o;
        o.at = at;
        o.userId = userId ? userId() : QString();
        o.userName = userName ? userName() : QString();
        o.kind = f.kind;
        o.herbIds = f.herbIds;
        o.reason = f.kind == Finding::Kind::OverMax ? why : QString();
        o.text = QStringLiteral("【%1】%2").arg(f.rule, f.text)
                 + (o.reason.isEmpty() ? QString() : QStringLiteral("；理由：") + o.reason);
        m_overrides.append(o);
    }
    return true;
}

} // namespace hs::rx
