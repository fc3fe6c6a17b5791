#include "rx/core/safety_checker.h"

#include "rx/core/catalogue.h"
#include "rx/core/money.h"

#include <QRegularExpression>

namespace hs::rx {

QStringList SplitIds(const QString &text)
{
    static const QRegularExpression sep(QStringLiteral("[,|、，\\s]+"));
    QStringList ids = text.split(sep, Qt::SkipEmptyParts);
    for (QString &id : ids)
        id = id.trimmed();
    return ids;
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
    QString s = FormatPrice(fixed);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s + QLatin1Char('g');
}

} // namespace

QList<Finding> SafetyChecker::Check(const QList<SafetyHerb> &herbs, const VisitSymptoms &visit) const
{
    QList<Finding> out;
    QList<const TAliease *> entries;
    for (const SafetyHerb &h : herbs)
        entries.append(FindItem(m_catalogue, h.id, kHerbClass));

    for (qsizetype a = 0; a < herbs.size(); ++a) {
        const SafetyHerb &h = herbs[a];
        const TAliease *e = entries[a];
        if (!e)
            continue;
        // Pairs, each once, across both editors.
        const QStringList bad = SplitIds(qs(e->sbf));
        for (qsizetype b = a + 1; b < herbs.size(); ++b) {
            const TAliease *o = entries[b];
            const bool hit = bad.contains(herbs[b].id)
                             || (o && SplitIds(qs(o->sbf)).contains(h.id));
            if (!hit || herbs[b].id == h.id)
                continue;
            Finding f;
            f.kind = Finding::Kind::Incompatible;
            f.level = Finding::Level::Warning;
            f.herbIds = {h.id, herbs[b].id};
            f.text = QStringLiteral("%1与%2相反相畏（十八反/十九畏）").arg(h.name, herbs[b].name);
            QStringList ids = f.herbIds;
            ids.sort();
            f.key = QStringLiteral("pair:") + ids.join(QLatin1Char('+'));
            out.append(f);
        }
        const QString tox = qs(e->toxicity).trimmed();
        if (!tox.isEmpty()) {
            Finding f;
            f.kind = Finding::Kind::Toxic;
            f.level = tox.contains(QStringLiteral("大毒")) ? Finding::Level::Warning
                                                          : Finding::Level::Caution;
            f.herbIds = {h.id};
            f.text = QStringLiteral("%1%2").arg(h.name, tox);
            f.key = QStringLiteral("tox:") + h.id;
            out.append(f);
        }
        for (const QString &sym : SplitIds(qs(e->taboo))) {
            const QString symName = visit.NameOf(sym);
            if (symName.isEmpty())
                continue;
            Finding f;
            f.kind = Finding::Kind::Taboo;
            f.level = Finding::Level::Warning;
            f.herbIds = {h.id};
            f.text = QStringLiteral("%1不宜用于%2").arg(h.name, symName);
            f.key = QStringLiteral("taboo:%1:%2").arg(h.id, PadSymId(sym));
            out.append(f);
        }
        const std::optional<qint64> dose = ParseFixed(h.dosage);
        // 0 when the catalogue gives no maximum.
        const qint64 maxDose = m_maxDose ? ParseFixed(m_maxDose(h.id)).value_or(0) : 0;
        const std::optional<qint64> usual = ParseFixed(qs(e->dosage));
        if (dose && maxDose > 0 && *dose > maxDose) {
            Finding f;
            f.kind = Finding::Kind::OverMax;
            f.level = Finding::Level::Warning;
            f.herbIds = {h.id};
            f.text = QStringLiteral("%1用量%2超过最大量%3").arg(h.name, grams(*dose), grams(maxDose));
            f.key = QStringLiteral("max:%1:%2").arg(h.id).arg(*dose);
            out.append(f);
        } else if (dose && usual && *usual > 0 && *dose > *usual) {
            Finding f;
            f.kind = Finding::Kind::OverUsual;
            f.level = Finding::Level::Caution;
            f.herbIds = {h.id};
            f.text = QStringLiteral("%1用量%2超过常用量%3").arg(h.name, grams(*dose), grams(*usual));
            f.key = QStringLiteral("usual:%1:%2").arg(h.id).arg(*dose);
            out.append(f);
        }
        const QString way = qs(e->useway).trimmed();
        if (decoctionNotes().contains(way)) {
            Finding f;
            f.kind = Finding::Kind::Decoction;
            f.level = Finding::Level::Note;
            f.herbIds = {h.id};
            f.text = way;
            f.key = QStringLiteral("way:") + h.id;
            out.append(f);
        }
    }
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

QString SafetyChecker::ConfirmText(const QList<Finding> &all)
{
    QStringList lines;
    for (const Finding &f : all) {
        if (f.needsConfirm())
            lines.append(QStringLiteral("%1. %2").arg(lines.size() + 1).arg(f.text));
    }
    if (lines.isEmpty())
        return {};
    return QStringLiteral("本处方有以下用药提示，请确认：\n") + lines.join(QLatin1Char('\n'));
}

bool SafetyGate::Pass(const QList<Finding> &findings, const ConfirmFn &confirm)
{
    QSet<QString> keys;
    for (const Finding &f : findings) {
        if (f.needsConfirm())
            keys.insert(f.key);
    }
    if (keys.isEmpty() || m_confirmed.contains(keys))
        return true;
    // Without a way to ask, the findings stay on the lines; never block silently.
    if (confirm && !confirm(SafetyChecker::ConfirmText(findings)))
        return false;
    m_confirmed.unite(keys);
    return true;
}

} // namespace hs::rx
