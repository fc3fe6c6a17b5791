// Consistency of the delivered knowledge files: shapes, rule grammar, references
// between tables, list delimiters in names and the stored pinyin initials.
#include "tests/knowledge/dose_lint.h"
#include "tests/knowledge/knowledge_tables.h"
#include "tests/knowledge/rule_lint.h"

#include "engine/diagnosis_codes.h"
#include "engine/diagnosis_run.h"
#include "engine/disease_table.h"
#include "engine/text_diagnosis.h"
#include "engine/text_recogniser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <iostream>

using namespace hs::knowledge_test;

namespace {

QString Report(const QStringList &faults)
{
    const int shown = std::min<int>(static_cast<int>(faults.size()), 200);
    QString text = faults.mid(0, shown).join(u'\n');
    if (faults.size() > shown)
        text += QStringLiteral("\n... and %1 more").arg(faults.size() - shown);
    return text;
}

#define EXPECT_NO_FAULTS(faults) EXPECT_TRUE((faults).isEmpty()) << Report(faults).toStdString()

class KnowledgeLint : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_aliases = new TsvTable(ReadTsv(QStringLiteral("loc.aliases.tsv")));
        s_index = new AliasIndex(IndexAliases(*s_aliases));
        s_syn = new TsvTable(ReadTsv(QStringLiteral("ai_tcm.syn.tsv")));
        const TsvTable pre = ReadTsv(QStringLiteral("ai_tcm.pre.tsv"));
        s_preIds = new QSet<QString>;
        for (int r = 0; r < pre.rows.size(); ++r)
            s_preIds->insert(pre.cell(r, QStringLiteral("preid")));
        // The herb catalogue: the template clinic's herbal pieces.
        const TsvTable shop = ReadTsv(QStringLiteral("tcm.herb_shop.tsv"));
        s_herbs = new QSet<QString>;
        for (int r = 0; r < shop.rows.size(); ++r) {
            if (shop.cell(r, QStringLiteral("shopId")) == u"1"
                && shop.cell(r, QStringLiteral("classid")) == u"1")
                s_herbs->insert(shop.cell(r, QStringLiteral("Id")));
        }
    }
    static void TearDownTestSuite()
    {
        delete s_aliases;
        delete s_index;
        delete s_syn;
        delete s_preIds;
        delete s_herbs;
    }

    bool symptom(const QString &fiveDigits) const
    {
        QString plain = fiveDigits;
        while (plain.size() > 1 && plain.startsWith(u'0'))
            plain.remove(0, 1);
        return s_index->has(QStringLiteral("1"), plain);
    }

    // Herb list text: items "|", fields ","; the first field a herb id of the catalogue.
    void CheckHerbList(const QString &where, const QString &column, const QString &text,
                       int fields, QStringList *faults) const
    {
        if (text.isEmpty())
            return;
        for (const QString &item : text.split(u'|')) {
            const QStringList f = item.split(u',');
            if (f.size() != fields) {
                faults->append(QStringLiteral("%1: %2: item \"%3\" has %4 fields, not %5")
                                   .arg(where, column, item)
                                   .arg(f.size())
                                   .arg(fields));
                continue;
            }
            if (!s_herbs->contains(f[0]))
                faults->append(QStringLiteral("%1: %2: herb id %3 is not in the catalogue")
                                   .arg(where, column, f[0]));
        }
    }

    static TsvTable *s_aliases;
    static AliasIndex *s_index;
    static TsvTable *s_syn;
    static QSet<QString> *s_preIds;
    static QSet<QString> *s_herbs;
};

TsvTable *KnowledgeLint::s_aliases = nullptr;
AliasIndex *KnowledgeLint::s_index = nullptr;
TsvTable *KnowledgeLint::s_syn = nullptr;
QSet<QString> *KnowledgeLint::s_preIds = nullptr;
QSet<QString> *KnowledgeLint::s_herbs = nullptr;

RuleRow RuleRowOf(const TsvTable &syn, int r)
{
    return {syn.cell(r, QStringLiteral("[OR]")), syn.cell(r, QStringLiteral("Weight")),
            syn.cell(r, QStringLiteral("SymIdStr")),
            syn.cell(r, QStringLiteral("DifferentialDiagnosisIdStr")),
            syn.cell(r, QStringLiteral("CardinalSymptomIdStr")),
            syn.cell(r, QStringLiteral("SymModIdStr")),
            syn.cell(r, QStringLiteral("DecWeightSymIdStr")),
            syn.cell(r, QStringLiteral("MatchModFlag"))};
}

TEST_F(KnowledgeLint, EveryRowHasTheHeadersCellCount)
{
    QStringList faults;
    const QStringList files = AllTsvFiles();
    ASSERT_FALSE(files.isEmpty()) << "no knowledge files below " << KnowledgeDir().toStdString();
    for (const QString &file : files) {
        const TsvTable t = ReadTsv(file, &faults);
        QSet<QString> seen;
        for (const QString &c : t.header) {
            if (c.isEmpty() || seen.contains(c.toLower()))
                faults.append(QStringLiteral("%1: header column \"%2\" is empty or repeated")
                                  .arg(file, c));
            seen.insert(c.toLower());
        }
    }
    EXPECT_NO_FAULTS(faults);
}

TEST_F(KnowledgeLint, RuleStringsFollowTheGrammarAndScoreSensibly)
{
    ASSERT_FALSE(s_syn->rows.isEmpty());
    static const QSet<QString> departments = [] {
        QSet<QString> d;
        for (const QString &id : QString::fromLatin1(hs::diagnosis::kOtherDepartments).split(u','))
            d.insert(id);
        d.insert(QStringLiteral("15"));
        return d;
    }();
    QStringList faults;
    std::vector<hs::TDisease> records;
    for (int r = 0; r < s_syn->rows.size(); ++r) {
        const QString where = s_syn->where(r) + QStringLiteral(": syndrome ")
                              + s_syn->cell(r, QStringLiteral("ID"));
        const RuleRow rules = RuleRowOf(*s_syn, r);
        QSet<QString> ids;
        for (const QString &m : CheckRules(rules, &ids))
            faults.append(where + QStringLiteral(": ") + m);
        for (const QString &id : ids) {
            if (!symptom(id))
                faults.append(where + QStringLiteral(": symptom id %1 has no alias").arg(id));
        }
        const int rates = SumOfRates(rules);
        if (rates < 50 || rates > 120)
            faults.append(where + QStringLiteral(": Weight: group rates sum to %1, not 50 to 120")
                                      .arg(rates));
        if (rules.cardinal.isEmpty())
            faults.append(where + QStringLiteral(": CardinalSymptomIdStr: empty, so the "
                                                 "syndrome is never offered under a main symptom"));
        QStringList deps = s_syn->cell(r, QStringLiteral("Dep2")).split(u',', Qt::SkipEmptyParts);
        deps.prepend(s_syn->cell(r, QStringLiteral("Dep1")));
        for (const QString &d : deps) {
            if (!departments.contains(d))
                faults.append(where + QStringLiteral(": department \"%1\" is in no list").arg(d));
        }
        if (s_syn->cell(r, QStringLiteral("Tre")).isEmpty())
            faults.append(where + QStringLiteral(": Tre: empty"));
        if (!s_index->has(QStringLiteral("2"), s_syn->cell(r, QStringLiteral("ID"))))
            faults.append(where + QStringLiteral(": no syndrome alias (type 2) for the id"));
        hs::TDisease d;
        d.Id = s_syn->cell(r, QStringLiteral("ID")).toInt();
        d.ORValue = rules.orValue.toStdString();
        d.Weight = rules.weight.toStdString();
        d.SymIdStr = rules.symIdStr.toStdString();
        d.DifferentialDiagnosis = rules.differential.toStdString();
        d.CardinalSymptom = rules.cardinal.toStdString();
        d.SymModIdStr = rules.symMod.toStdString();
        d.DecWeightSymIdStr = rules.decWeight.toStdString();
        d.MatchModFlagStr = rules.matchModFlag.toStdString();
        records.push_back(std::move(d));
    }
    // The engine's own compiler must find nothing to object to either.
    hs::DiseaseTable table;
    table.assign(std::move(records));
    for (const auto &defect : table.defects()) {
        faults.append(QStringLiteral("%1:%2: syndrome %3: %4: %5")
                          .arg(s_syn->file)
                          .arg(s_syn->lines.value(defect.recordIndex))
                          .arg(defect.syndromeId)
                          .arg(QString::fromStdString(defect.field),
                               QString::fromStdString(defect.message)));
    }
    EXPECT_NO_FAULTS(faults);
}

TEST_F(KnowledgeLint, FormulasOfSyndromesHavePreRows)
{
    QStringList faults;
    for (int r = 0; r < s_syn->rows.size(); ++r) {
        const QString where = s_syn->where(r) + QStringLiteral(": Pre");
        const QString pre = s_syn->cell(r, QStringLiteral("Pre"));
        const auto records = hs::diagnosis::ParsePreList(pre.toStdString());
        const int objects = static_cast<int>(pre.count(u'{'));
        if (static_cast<int>(records.size()) != objects)
            faults.append(QStringLiteral("%1: %2 formula objects read as %3 records (a name or "
                                         "precaution holds a delimiter)")
                              .arg(where)
                              .arg(objects)
                              .arg(records.size()));
        for (const auto &rec : records) {
            const QString id = QString::fromStdString(rec.id);
            if (!s_preIds->contains(id))
                faults.append(QStringLiteral("%1: formula id %2 has no pre row").arg(where, id));
            if (!s_index->has(QStringLiteral("6"), id))
                faults.append(QStringLiteral("%1: formula id %2 has no formula alias").arg(where, id));
        }
    }
    const TsvTable synPre = ReadTsv(QStringLiteral("ai_tcm.syn_pre.tsv"));
    QSet<QString> synIds;
    for (int r = 0; r < s_syn->rows.size(); ++r)
        synIds.insert(s_syn->cell(r, QStringLiteral("ID")));
    for (int r = 0; r < synPre.rows.size(); ++r) {
        if (!s_preIds->contains(synPre.cell(r, QStringLiteral("preid"))))
            faults.append(QStringLiteral("%1: preid %2 has no pre row")
                              .arg(synPre.where(r), synPre.cell(r, QStringLiteral("preid"))));
        if (!synIds.contains(synPre.cell(r, QStringLiteral("synid"))))
            faults.append(QStringLiteral("%1: synid %2 is no syndrome")
                              .arg(synPre.where(r), synPre.cell(r, QStringLiteral("synid"))));
    }
    EXPECT_NO_FAULTS(faults);
}

TEST_F(KnowledgeLint, HerbsOfFormulasAndAdjustmentsAreInTheCatalogue)
{
    ASSERT_FALSE(s_herbs->isEmpty()) << "tcm.herb_shop.tsv holds no herbal pieces of clinic 1";
    QStringList faults;
    for (int r = 0; r < s_aliases->rows.size(); ++r) {
        if (s_aliases->cell(r, QStringLiteral("type")) == u"6")
            CheckHerbList(s_aliases->where(r), QStringLiteral("ids"),
                          s_aliases->cell(r, QStringLiteral("ids")), 3, &faults);
    }
    const TsvTable pre = ReadTsv(QStringLiteral("ai_tcm.pre.tsv"));
    for (int r = 0; r < pre.rows.size(); ++r)
        CheckHerbList(pre.where(r), QStringLiteral("herbIds"), pre.cell(r, QStringLiteral("herbIds")),
                      4, &faults);
    const TsvTable adjust = ReadTsv(QStringLiteral("ai_tcm.pre_adjust.tsv"));
    for (int r = 0; r < adjust.rows.size(); ++r) {
        const QString where = adjust.where(r);
        CheckHerbList(where, QStringLiteral("herIds"), adjust.cell(r, QStringLiteral("herIds")), 4,
                      &faults);
        CheckHerbList(where, QStringLiteral("delHerb"), adjust.cell(r, QStringLiteral("delHerb")), 4,
                      &faults);
        const QString preId = adjust.cell(r, QStringLiteral("preId"));
        if (!preId.isEmpty() && preId != u"0" && !s_preIds->contains(preId))
            faults.append(QStringLiteral("%1: preId %2 has no pre row").arg(where, preId));
        for (const QString &group : adjust.cell(r, QStringLiteral("symid")).split(u',')) {
            for (const QString &alt : group.split(u'|')) {
                if (!s_index->has(QStringLiteral("1"), alt))
                    faults.append(QStringLiteral("%1: symid: symptom %2 has no alias").arg(where, alt));
            }
        }
    }
    const TsvTable groups = ReadTsv(QStringLiteral("ai_tcm.pre_herb_grp.tsv"));
    for (int r = 0; r < groups.rows.size(); ++r) {
        const QString where = groups.where(r);
        CheckHerbList(where, QStringLiteral("herIds"), groups.cell(r, QStringLiteral("herIds")), 4,
                      &faults);
        CheckHerbList(where, QStringLiteral("herIdsSub"), groups.cell(r, QStringLiteral("herIdsSub")),
                      4, &faults);
        const int type = groups.cell(r, QStringLiteral("type")).toInt();
        if (type < 8 || type > 10)
            faults.append(QStringLiteral("%1: type %2 is never offered").arg(where).arg(type));
        const QString ids = groups.cell(r, QStringLiteral("ids"));
        const QStringList parts = ids.isEmpty() ? QStringList() : ids.split(u',');
        const QStringList nums = groups.cell(r, QStringLiteral("idsNum")).split(u',', Qt::SkipEmptyParts);
        if (parts.size() != nums.size() || parts.size() > 15)
            faults.append(QStringLiteral("%1: ids has %2 groups, idsNum %3 counts")
                              .arg(where)
                              .arg(parts.size())
                              .arg(nums.size()));
        for (const QString &n : nums) {
            bool ok = false;
            n.toInt(&ok);
            if (!ok)
                faults.append(QStringLiteral("%1: idsNum \"%2\" is no number").arg(where, n));
        }
        for (QString g : parts) {
            if (g.startsWith(u'(') && g.endsWith(u')'))
                g = g.mid(1, g.size() - 2);
            for (const QString &id : g.split(u'-')) {
                // The indication test searches the run's code text, so ids must be five digits.
                if (id.size() != 5 || !symptom(id))
                    faults.append(QStringLiteral("%1: ids: \"%2\" is no five-digit symptom id")
                                      .arg(where, id));
            }
        }
        if (!s_index->has(QStringLiteral("1"), groups.cell(r, QStringLiteral("symId"))))
            faults.append(QStringLiteral("%1: symId %2 is no symptom")
                              .arg(where, groups.cell(r, QStringLiteral("symId"))));
    }
    EXPECT_NO_FAULTS(faults);
}

TEST_F(KnowledgeLint, NamesHoldNoListDelimiter)
{
    // "|" "," "&" split stored lists; "，" and blanks end a diagnosis name in a saved visit.
    static const QRegularExpression lists(QStringLiteral("[|,&]"));
    static const QRegularExpression diagnosis(QStringLiteral("[|,&，\\s]"));
    QStringList faults;
    for (int r = 0; r < s_aliases->rows.size(); ++r) {
        const QString type = s_aliases->cell(r, QStringLiteral("type"));
        const QString name = s_aliases->cell(r, QStringLiteral("name2"));
        const bool strict = type == u"1" || type == u"2" || type == u"8";
        if (name.isEmpty() || name.contains(strict ? diagnosis : lists))
            faults.append(QStringLiteral("%1: name2 \"%2\" (type %3, id %4) is empty or holds a "
                                         "list delimiter")
                              .arg(s_aliases->where(r), name, type,
                                   s_aliases->cell(r, QStringLiteral("id"))));
    }
    for (const QString &file : {QStringLiteral("loc.symptom_option.tsv"),
                                QStringLiteral("loc.symptom_option_sub.tsv")}) {
        const TsvTable t = ReadTsv(file);
        for (int r = 0; r < t.rows.size(); ++r) {
            const QString text = t.cell(r, QStringLiteral("name2")) + t.cell(r, QStringLiteral("title"));
            if (text.contains(lists))
                faults.append(QStringLiteral("%1: \"%2\" holds a list delimiter").arg(t.where(r), text));
        }
    }
    const TsvTable shop = ReadTsv(QStringLiteral("tcm.herb_shop.tsv"));
    for (int r = 0; r < shop.rows.size(); ++r) {
        if (shop.cell(r, QStringLiteral("name")).contains(lists))
            faults.append(QStringLiteral("%1: name \"%2\" holds a list delimiter")
                              .arg(shop.where(r), shop.cell(r, QStringLiteral("name"))));
    }
    EXPECT_NO_FAULTS(faults);
}

TEST_F(KnowledgeLint, StoredPinyinIsAReadingOfEveryCharacter)
{
    // Stored initials follow the names' real readings (人参 RS, 白术 BZ, 萆薢 BX), not
    // the program's code-page table: every letter must be the initial of one of the
    // character's readings in Unihan, or of a reading listed in tools/readings_extra.tsv.
    QString error;
    QHash<char32_t, QString> readings = UnihanInitials(&error);
    ASSERT_FALSE(readings.isEmpty()) << error.toStdString();
    const TsvTable extra = ReadTsv(QStringLiteral("tools/readings_extra.tsv"));
    for (int r = 0; r < extra.rows.size(); ++r) {
        const QString ch = extra.cell(r, QStringLiteral("char"));
        const QString reading = extra.cell(r, QStringLiteral("reading"))
                                    .normalized(QString::NormalizationForm_D);
        if (!ch.isEmpty() && !reading.isEmpty())
            readings[ch.toUcs4().value(0)].append(reading.at(0).toUpper());
    }
    struct Source { const char *file, *name, *pinyin; };
    const Source sources[] = {{"loc.aliases.tsv", "name2", "pinyin"},
                              {"tcm.herb_shop.tsv", "name", "pinyin"},
                              {"tcm.ope_shop.tsv", "name", "Pinyin"},
                              {"loc.ope.tsv", "name2", "pinyin"}};
    QStringList faults;
    for (const Source &s : sources) {
        const TsvTable t = ReadTsv(QString::fromLatin1(s.file));
        for (int r = 0; r < t.rows.size(); ++r) {
            const QString name = t.cell(r, QString::fromLatin1(s.name));
            const QString stored = t.cell(r, QString::fromLatin1(s.pinyin));
            qsizetype at = 0;
            QString why;
            for (const char32_t cp : name.toUcs4()) {
                if (cp <= 128) { // kept as it is
                    if (at >= stored.size() || stored.at(at).unicode() != cp) {
                        why = QStringLiteral("\"%1\" is not kept").arg(QString::fromUcs4(&cp, 1));
                        break;
                    }
                    ++at;
                    continue;
                }
                const auto it = readings.constFind(cp);
                if (it == readings.constEnd() || it->isEmpty())
                    continue; // a bracket or a sign: no letter
                if (at >= stored.size() || !it->contains(stored.at(at))) {
                    why = QStringLiteral("\"%1\" reads %2, not \"%3\"")
                              .arg(QString::fromUcs4(&cp, 1), *it,
                                   at < stored.size() ? QString(stored.at(at)) : QString());
                    break;
                }
                ++at;
            }
            if (why.isEmpty() && at != stored.size())
                why = QStringLiteral("letters left over");
            if (!why.isEmpty())
                faults.append(QStringLiteral("%1: %2 \"%3\" of \"%4\": %5")
                                  .arg(t.where(r), QString::fromLatin1(s.pinyin), stored, name, why));
        }
    }
    EXPECT_NO_FAULTS(faults);
}

TEST_F(KnowledgeLint, SafetyDataOfTheCatalogueIsComplete)
{
    // Toxic pieces carry a maximum dose, taboo names symptoms, the pregnancy item is on
    // the 妇科 panel and marks the pieces, and the incompatibility lists are mutual.
    const TsvTable shop = ReadTsv(QStringLiteral("tcm.herb_shop.tsv"));
    ASSERT_GE(shop.column(QStringLiteral("maxDosage")), 0) << "tcm.herb_shop.tsv has no maxDosage";
    QString pregnancy;
    for (int r = 0; r < s_aliases->rows.size() && pregnancy.isEmpty(); ++r) {
        if (s_aliases->cell(r, QStringLiteral("type")) == u"1"
            && s_aliases->cell(r, QStringLiteral("name2")) == u"妊娠期")
            pregnancy = s_aliases->cell(r, QStringLiteral("id"));
    }
    QStringList faults;
    if (pregnancy.isEmpty())
        faults.append(QStringLiteral("loc.aliases.tsv: no symptom 妊娠期 (the pregnancy item)"));
    const TsvTable options = ReadTsv(QStringLiteral("loc.symptom_option.tsv"));
    bool onPanel = false;
    for (int r = 0; r < options.rows.size(); ++r)
        onPanel = onPanel || (options.cell(r, QStringLiteral("class")) == u"妇科"
                              && options.cell(r, QStringLiteral("symId")) == pregnancy);
    if (!onPanel)
        faults.append(QStringLiteral("loc.symptom_option.tsv: the pregnancy item is not on the 妇科 panel"));
    QHash<QString, QSet<QString>> sbf;
    int marked = 0;
    for (int r = 0; r < shop.rows.size(); ++r) {
        if (shop.cell(r, QStringLiteral("shopId")) != u"1")
            continue;
        const QString where = shop.where(r) + QStringLiteral(": ") + shop.cell(r, QStringLiteral("name"));
        const QString tox = shop.cell(r, QStringLiteral("toxicity"));
        const QString max = shop.cell(r, QStringLiteral("maxDosage"));
        const bool herb = shop.cell(r, QStringLiteral("classid")) == u"1";
        bool ok = true;
        const double maxValue = max.toDouble(&ok);
        if (herb && tox.contains(u'毒') && (max.isEmpty() || !ok || maxValue <= 0))
            faults.append(where + QStringLiteral(": toxic (%1) but maxDosage \"%2\" is no positive number")
                                      .arg(tox, max));
        else if (!max.isEmpty() && (!ok || maxValue <= 0))
            faults.append(where + QStringLiteral(": maxDosage \"%1\" is no positive number").arg(max));
        else if (!max.isEmpty() && shop.cell(r, QStringLiteral("dosage")).toDouble() > maxValue)
            faults.append(where + QStringLiteral(": usual dosage above maxDosage %1").arg(max));
        for (const QString &id : shop.cell(r, QStringLiteral("taboo")).split(u',', Qt::SkipEmptyParts)) {
            if (!s_index->has(QStringLiteral("1"), id))
                faults.append(where + QStringLiteral(": taboo: symptom %1 has no alias").arg(id));
            marked += id == pregnancy ? 1 : 0;
        }
        if (herb) {
            const QString id = shop.cell(r, QStringLiteral("Id"));
            for (const QString &o : shop.cell(r, QStringLiteral("sbf")).split(u',', Qt::SkipEmptyParts)) {
                if (!s_herbs->contains(o))
                    faults.append(where + QStringLiteral(": sbf: herb %1 is not in the catalogue").arg(o));
                sbf[id].insert(o);
            }
        }
    }
    for (auto it = sbf.cbegin(); it != sbf.cend(); ++it) {
        for (const QString &o : it.value()) {
            if (!sbf.value(o).contains(it.key()))
                faults.append(QStringLiteral("tcm.herb_shop.tsv: sbf: herb %1 names %2, but not "
                                             "the other way round").arg(it.key(), o));
        }
    }
    if (marked < 40)
        faults.append(QStringLiteral("tcm.herb_shop.tsv: only %1 pieces carry the pregnancy item").arg(marked));
    EXPECT_NO_FAULTS(faults);
}

TEST_F(KnowledgeLint, ShippedDosesStayWithinTheMaximum)
{
    // The maximum (the Pharmacopoeia's upper limit) is the warning threshold: formulas and
    // adjustments stay within it unless the formula's usage note says why.
    const TsvTable shop = ReadTsv(QStringLiteral("tcm.herb_shop.tsv"));
    QHash<QString, double> maxById;
    QHash<QString, QString> nameById;
    for (int r = 0; r < shop.rows.size(); ++r) {
        if (shop.cell(r, QStringLiteral("shopId")) != u"1" || shop.cell(r, QStringLiteral("classid")) != u"1")
            continue;
        nameById.insert(shop.cell(r, QStringLiteral("Id")), shop.cell(r, QStringLiteral("name")));
        if (!shop.cell(r, QStringLiteral("maxDosage")).isEmpty())
            maxById.insert(shop.cell(r, QStringLiteral("Id")), shop.cell(r, QStringLiteral("maxDosage")).toDouble());
    }
    ASSERT_FALSE(maxById.isEmpty());
    // Pieces without the Pharmacopoeia's range are left empty rather than guessed: named
    // here as a warning, not a failure.
    QStringList withoutMax;
    for (int r = 0; r < shop.rows.size(); ++r) {
        if (shop.cell(r, QStringLiteral("shopId")) == u"1" && shop.cell(r, QStringLiteral("classid")) == u"1"
            && shop.cell(r, QStringLiteral("maxDosage")).isEmpty())
            withoutMax.append(shop.cell(r, QStringLiteral("name")));
    }
    if (!withoutMax.isEmpty())
        std::cout << "warning: " << withoutMax.size() << " herbal pieces have no maximum dose yet (safety.txt): "
                  << withoutMax.join(u'、').toStdString()
                  << std::endl;
    QList<DoseLine> lines;
    auto add = [&lines](const QString &where, const QString &list, const QString &note) {
        for (const QString &item : list.split(u'|', Qt::SkipEmptyParts)) {
            const QStringList f = item.split(u',');
            if (f.size() == 4)
                lines.append({where, f[0], f[1], f[2].toDouble(), note});
        }
    };
    const TsvTable pre = ReadTsv(QStringLiteral("ai_tcm.pre.tsv"));
    for (int r = 0; r < pre.rows.size(); ++r)
        add(pre.where(r), pre.cell(r, QStringLiteral("herbIds")), pre.cell(r, QStringLiteral("useway")));
    const TsvTable adjust = ReadTsv(QStringLiteral("ai_tcm.pre_adjust.tsv"));
    for (int r = 0; r < adjust.rows.size(); ++r)
        add(adjust.where(r), adjust.cell(r, QStringLiteral("herIds")), QString());
    // Herb groups and the alias list's formula items carry the formula's doses too; the
    // reason is the formula's usage note.
    QHash<QString, QString> noteOfFormula;
    for (int r = 0; r < pre.rows.size(); ++r)
        noteOfFormula.insert(pre.cell(r, QStringLiteral("preid")), pre.cell(r, QStringLiteral("useway")));
    QHash<QString, QString> formulaByName;
    for (int r = 0; r < s_aliases->rows.size(); ++r) {
        if (s_aliases->cell(r, QStringLiteral("type")) != u"6")
            continue;
        const QString id = s_aliases->cell(r, QStringLiteral("id"));
        formulaByName.insert(s_aliases->cell(r, QStringLiteral("name2")), id);
        for (const QString &item : s_aliases->cell(r, QStringLiteral("ids")).split(u'|', Qt::SkipEmptyParts)) {
            const QStringList f = item.split(u',');
            if (f.size() == 3)
                lines.append({s_aliases->where(r), f[0], nameById.value(f[0]), f[1].toDouble(), noteOfFormula.value(id)});
        }
    }
    const TsvTable groups = ReadTsv(QStringLiteral("ai_tcm.pre_herb_grp.tsv"));
    for (int r = 0; r < groups.rows.size(); ++r) {
        add(groups.where(r), groups.cell(r, QStringLiteral("herIds")),
            noteOfFormula.value(formulaByName.value(groups.cell(r, QStringLiteral("pre")))));
        add(groups.where(r), groups.cell(r, QStringLiteral("herIdsSub")),
            noteOfFormula.value(formulaByName.value(groups.cell(r, QStringLiteral("preSub")))));
    }
    EXPECT_NO_FAULTS(CheckDosesWithinMax(lines, maxById));
}

TEST_F(KnowledgeLint, EveryMaximumNamesItsRange)
{
    // materia/safety.txt: name|pregnancy|max|source; the catalogue's maxDosage comes from it.
    QFile file(QDir(KnowledgeDir()).filePath(QStringLiteral("materia/safety.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << file.fileName().toStdString();
    QList<DoseRange> ranges;
    int no = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++no;
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u'@'))
            continue;
        const QStringList f = line.split(u'|');
        if (f.size() == 4)
            ranges.append({QStringLiteral("materia/safety.txt:%1").arg(no), f[0], f[2], f[3]});
    }
    ASSERT_GT(ranges.size(), 300);
    EXPECT_NO_FAULTS(CheckDoseRanges(ranges));
}

TEST_F(KnowledgeLint, FormulaSynonymsShareTheComposition)
{
    QList<FormulaNames> formulas;
    QHash<QString, qsizetype> at;
    for (int r = 0; r < s_aliases->rows.size(); ++r) {
        if (s_aliases->cell(r, QStringLiteral("type")) != u"6")
            continue;
        const QString id = s_aliases->cell(r, QStringLiteral("id"));
        if (!at.contains(id)) {
            at.insert(id, formulas.size());
            FormulaNames f;
            f.where = s_aliases->where(r);
            f.id = id;
            for (const QString &item : s_aliases->cell(r, QStringLiteral("ids")).split(u'|', Qt::SkipEmptyParts))
                f.herbIds.append(item.section(u',', 0, 0));
            formulas.append(f);
        }
        FormulaNames &f = formulas[at.value(id)];
        if (s_aliases->cell(r, QStringLiteral("stdTag")) == u"1")
            f.name = s_aliases->cell(r, QStringLiteral("name2"));
        else
            f.synonyms.append(s_aliases->cell(r, QStringLiteral("name2")));
    }
    EXPECT_NO_FAULTS(CheckFormulaSynonyms(formulas));
}

TEST(DoseLint, FailsOnALineAboveTheMaximumWithoutAReason)
{
    const QHash<QString, double> max{{QStringLiteral("97"), 3},
                                     {QStringLiteral("232"), 9},
                                     {QStringLiteral("38"), 5},
                                     {QStringLiteral("368"), 1.5},
                                     {QStringLiteral("304"), 10}};
    struct Case
    {
        DoseLine line;
        bool fault;
    } cases[] = {
        {{QStringLiteral("pre:1"), QStringLiteral("97"), QStringLiteral("制川乌"), 6, QStringLiteral("水煎服")}, true},
        {{QStringLiteral("adjust:1"), QStringLiteral("97"), QStringLiteral("制川乌"), 6, QString()}, true},
        {{QStringLiteral("pre:2"), QStringLiteral("97"), QStringLiteral("制川乌"), 3, QString()}, false},
        {{QStringLiteral("pre:3"), QStringLiteral("232"), QStringLiteral("法半夏"), 15,
          QStringLiteral("水煎服；法半夏超量：原方用量，教材《方剂学》")}, false},
        {{QStringLiteral("pre:4"), QStringLiteral("232"), QStringLiteral("法半夏"), 15,
          QStringLiteral("水煎服；制川乌超量：另一味的理由")}, true},
        {{QStringLiteral("pre:5"), QStringLiteral("1"), QStringLiteral("麻黄"), 100, QString()}, false}, // no maximum known
        // A piece whose range was filled in: its maximum binds every line.
        {{QStringLiteral("pre:6"), QStringLiteral("38"), QStringLiteral("黄连"), 6, QStringLiteral("水煎服")}, true},
        {{QStringLiteral("pre:7"), QStringLiteral("38"), QStringLiteral("黄连"), 5, QStringLiteral("水煎服")}, false},
        {{QStringLiteral("pre:8"), QStringLiteral("368"), QStringLiteral("白矾"), 2, QString()}, true},
        // Only the herb's own clause is its reason.
        {{QStringLiteral("pre:9"), QStringLiteral("304"), QStringLiteral("甘草"), 30,
          QStringLiteral("水煎服；炙甘草超量：原方用量")}, true},
        {{QStringLiteral("pre:10"), QStringLiteral("304"), QStringLiteral("甘草"), 30,
          QStringLiteral("水煎服；金银花超量：原方量大力专；甘草超量：原方用量")}, false},
        {{QStringLiteral("pre:11"), QStringLiteral("38"), QStringLiteral("黄连"), 6, QStringLiteral("黄连先煎")}, true},
    };
    for (const Case &c : cases) {
        const QStringList faults = CheckDosesWithinMax({c.line}, max);
        EXPECT_EQ(faults.size(), c.fault ? 1 : 0) << c.line.where.toStdString();
        if (c.fault && !faults.isEmpty()) {
            EXPECT_TRUE(faults.first().startsWith(c.line.where)) << faults.first().toStdString();
        }
    }
}

TEST(DoseLint, AMaximumIsTheUpperEndOfItsNamedRange)
{
    struct Case
    {
        DoseRange range;
        bool fault;
    } cases[] = {
        {{QStringLiteral("s:1"), QStringLiteral("黄连"), QStringLiteral("5"), QStringLiteral("药典 2~5g")}, false},
        {{QStringLiteral("s:2"), QStringLiteral("白矾"), QStringLiteral("1.5"), QStringLiteral("药典 0.6~1.5g")}, false},
        {{QStringLiteral("s:3"), QStringLiteral("龙骨"), QStringLiteral("30"), QStringLiteral("教材《中药学》15~30g，先煎")}, false},
        {{QStringLiteral("s:4"), QStringLiteral("大黄"), QString(), QStringLiteral("药典 孕妇慎用")}, false}, // no maximum
        {{QStringLiteral("s:5"), QStringLiteral("黄连"), QStringLiteral("50"), QStringLiteral("药典 2~5g")}, true},
        {{QStringLiteral("s:6"), QStringLiteral("黄连"), QStringLiteral("5"), QStringLiteral("2~5g")}, true},
        {{QStringLiteral("s:7"), QStringLiteral("黄连"), QStringLiteral("5"), QStringLiteral("药典 孕妇慎用")}, true},
        {{QStringLiteral("s:8"), QStringLiteral("黄连"), QStringLiteral("5"), QStringLiteral("药典 8~5g")}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckDoseRanges({c.range}).size(), c.fault ? 1 : 0) << c.range.where.toStdString();
}

TEST(DoseLint, FailsOnASynonymOfADifferentComposition)
{
    const FormulaNames tiantai{QStringLiteral("formulas:1129"), QStringLiteral("1129"), QStringLiteral("天台乌药散"),
                               {QStringLiteral("乌药散")},
                               {QStringLiteral("166"), QStringLiteral("164"), QStringLiteral("169"), QStringLiteral("189")}};
    const FormulaNames yunqi{QStringLiteral("formulas:1280"), QStringLiteral("1280"), QStringLiteral("匀气散"), {},
                             {QStringLiteral("160"), QStringLiteral("243")}};
    const FormulaNames combined{QStringLiteral("formulas:1408"), QStringLiteral("1408"), QStringLiteral("乌药散合匀气散"), {},
                                {QStringLiteral("166"), QStringLiteral("164"), QStringLiteral("160"), QStringLiteral("243")}};
    const QStringList faults = CheckFormulaSynonyms({tiantai, yunqi, combined});
    ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(faults.first().contains(QStringLiteral("169"))) << faults.first().toStdString();

    FormulaNames alone = tiantai;
    alone.synonyms.clear();
    EXPECT_TRUE(CheckFormulaSynonyms({alone, yunqi, combined}).isEmpty());

    FormulaNames twice = yunqi;
    twice.synonyms = {QStringLiteral("天台乌药散")};
    EXPECT_EQ(CheckFormulaSynonyms({alone, twice}).size(), 1);
}

TEST_F(KnowledgeLint, NoIncompatiblePairIsCreatedByTheData)
{
    // 十八反 and 十九畏 pairs (herb_shop.sbf): a formula may hold one only when its
    // classical composition does and materia/classical_pairs.tsv says so; an
    // adjustment or a herb group never brings one in.
    const TsvTable shop = ReadTsv(QStringLiteral("tcm.herb_shop.tsv"));
    QHash<QString, QSet<QString>> sbf;
    QHash<QString, QString> names;
    for (int r = 0; r < shop.rows.size(); ++r) {
        if (shop.cell(r, QStringLiteral("shopId")) != u"1" || shop.cell(r, QStringLiteral("classid")) != u"1")
            continue;
        const QString id = shop.cell(r, QStringLiteral("Id"));
        names.insert(id, shop.cell(r, QStringLiteral("name")));
        for (const QString &o : shop.cell(r, QStringLiteral("sbf")).split(u',', Qt::SkipEmptyParts))
            sbf[id].insert(o);
    }
    auto idsOf = [](const QString &list) {
        QStringList ids;
        for (const QString &item : list.split(u'|', Qt::SkipEmptyParts))
            ids.append(item.section(u',', 0, 0));
        return ids;
    };
    auto pairsOf = [&](const QStringList &ids) {
        QSet<QString> pairs;
        for (const QString &a : ids) {
            for (const QString &b : ids) {
                if (a < b && sbf.value(a).contains(b))
                    pairs.insert(names.value(a) + u'+' + names.value(b));
            }
        }
        return pairs;
    };
    auto text = [](const QSet<QString> &pairs) {
        QStringList l(pairs.begin(), pairs.end());
        l.sort();
        return l.join(QStringLiteral(" "));
    };
    QSet<QString> documented; // "preid:a+b"
    const TsvTable classical = ReadTsv(QStringLiteral("materia/classical_pairs.tsv"));
    for (int r = 0; r < classical.rows.size(); ++r) {
        QStringList h = classical.cell(r, QStringLiteral("herbs")).split(u',');
        h.sort();
        documented.insert(classical.cell(r, QStringLiteral("preid")) + u':' + h.join(u'+'));
    }
    QStringList faults;
    QHash<QString, QStringList> formulaIds;
    const TsvTable pre = ReadTsv(QStringLiteral("ai_tcm.pre.tsv"));
    for (int r = 0; r < pre.rows.size(); ++r) {
        const QString id = pre.cell(r, QStringLiteral("preid"));
        formulaIds.insert(id, idsOf(pre.cell(r, QStringLiteral("herbIds"))));
        for (const QString &pair : pairsOf(formulaIds.value(id))) {
            QStringList h = pair.split(u'+');
            h.sort();
            if (!documented.contains(id + u':' + h.join(u'+')))
                faults.append(QStringLiteral("%1: formula %2 holds %3, which materia/classical_pairs.tsv "
                                             "does not document").arg(pre.where(r), id, pair));
        }
    }
    QHash<QString, QString> firstFormula;
    for (int r = 0; r < s_syn->rows.size(); ++r) {
        const auto recs = hs::diagnosis::ParsePreList(s_syn->cell(r, QStringLiteral("Pre")).toStdString());
        if (!recs.empty())
            firstFormula.insert(s_syn->cell(r, QStringLiteral("ID")), QString::fromStdString(recs.front().id));
    }
    const TsvTable adjust = ReadTsv(QStringLiteral("ai_tcm.pre_adjust.tsv"));
    for (int r = 0; r < adjust.rows.size(); ++r) {
        const QString replace = adjust.cell(r, QStringLiteral("preId"));
        const QString base = !replace.isEmpty() && replace != u"0"
                                 ? replace
                                 : firstFormula.value(adjust.cell(r, QStringLiteral("synId")));
        const QStringList before = formulaIds.value(base);
        const QStringList removed = idsOf(adjust.cell(r, QStringLiteral("delHerb")));
        QStringList after;
        for (const QString &h : before) {
            if (!removed.contains(h))
                after.append(h);
        }
        for (const QString &h : idsOf(adjust.cell(r, QStringLiteral("herIds")))) {
            if (before.contains(h))
                faults.append(QStringLiteral("%1: herIds: %2 is in formula %3 already (raise its dose "
                                             "instead)").arg(adjust.where(r), names.value(h), base));
            after.append(h);
        }
        const QSet<QString> added = pairsOf(after) - pairsOf(before);
        if (!added.isEmpty())
            faults.append(QStringLiteral("%1: the adjustment of formula %2 makes %3")
                              .arg(adjust.where(r), base, text(added)));
    }
    const TsvTable groups = ReadTsv(QStringLiteral("ai_tcm.pre_herb_grp.tsv"));
    for (int r = 0; r < groups.rows.size(); ++r) {
        const QStringList main = idsOf(groups.cell(r, QStringLiteral("herIds")));
        const QStringList sub = idsOf(groups.cell(r, QStringLiteral("herIdsSub")));
        const QSet<QString> added = pairsOf(main + sub) - pairsOf(main) - pairsOf(sub);
        if (!added.isEmpty())
            faults.append(QStringLiteral("%1: the group's two formulas together make %2")
                              .arg(groups.where(r), text(added)));
    }
    EXPECT_NO_FAULTS(faults);
}

TEST_F(KnowledgeLint, SymptomEntriesAndOptionsReferToKnownIds)
{
    QStringList faults;
    QHash<QString, int> standard;
    for (int r = 0; r < s_aliases->rows.size(); ++r) {
        if (s_aliases->cell(r, QStringLiteral("type")) != u"1")
            continue;
        const QString where = s_aliases->where(r);
        const QString id = s_aliases->cell(r, QStringLiteral("id"));
        if (s_aliases->cell(r, QStringLiteral("stdTag")) == u"1")
            ++standard[id];
        else
            standard[id] += 0;
        for (const QString &column : {QStringLiteral("mutex"), QStringLiteral("ids")}) {
            for (const QString &ref : s_aliases->cell(r, column).split(u',', Qt::SkipEmptyParts)) {
                if (ref != u"0" && !s_index->has(QStringLiteral("1"), ref))
                    faults.append(QStringLiteral("%1: %2: symptom %3 has no alias (entry %4)")
                                      .arg(where, column, ref, id));
            }
        }
        if (!QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}.contains(
                s_aliases->cell(r, QStringLiteral("gender"))))
            faults.append(QStringLiteral("%1: gender of symptom %2 is not 1, 2 or 3").arg(where, id));
    }
    for (auto it = standard.cbegin(); it != standard.cend(); ++it) {
        if (it.value() != 1)
            faults.append(QStringLiteral("loc.aliases.tsv: symptom %1 has %2 standard names")
                              .arg(it.key())
                              .arg(it.value()));
    }
    // The diagnosis run adds these codes itself; the rules may name them.
    for (const char *code : {"1294", "1295", "1292", "1293", "1084", "990", "997"}) {
        if (!s_index->has(QStringLiteral("1"), QString::fromLatin1(code)))
            faults.append(QStringLiteral("loc.aliases.tsv: demographic code %1 has no alias")
                              .arg(QString::fromLatin1(code)));
    }

    static const QSet<QString> panels = {QStringLiteral("主诉"), QStringLiteral("望诊"),
                                         QStringLiteral("闻诊"), QStringLiteral("问诊"),
                                         QStringLiteral("舌象"), QStringLiteral("脉象"),
                                         QStringLiteral("妇科")};
    const TsvTable options = ReadTsv(QStringLiteral("loc.symptom_option.tsv"));
    QHash<QString, int> perPanel;
    for (int r = 0; r < options.rows.size(); ++r) {
        const QString panel = options.cell(r, QStringLiteral("class"));
        if (!panels.contains(panel))
            faults.append(QStringLiteral("%1: class \"%2\" is no panel").arg(options.where(r), panel));
        ++perPanel[panel];
        const QString sym = options.cell(r, QStringLiteral("symId"));
        if (sym != u"0" && !s_index->has(QStringLiteral("1"), sym))
            faults.append(QStringLiteral("%1: symId %2 has no alias").arg(options.where(r), sym));
    }
    for (const QString &panel : panels) {
        if (perPanel.value(panel) == 0 || perPanel.value(panel) > 150)
            faults.append(QStringLiteral("loc.symptom_option.tsv: panel %1 has %2 rows (1 to 150)")
                              .arg(panel)
                              .arg(perPanel.value(panel)));
    }
    const TsvTable sub = ReadTsv(QStringLiteral("loc.symptom_option_sub.tsv"));
    for (int r = 0; r < sub.rows.size(); ++r) {
        for (const QString &column : {QStringLiteral("fid"), QStringLiteral("symId")}) {
            const QString id = sub.cell(r, column);
            if (id != u"0" && !s_index->has(QStringLiteral("1"), id))
                faults.append(QStringLiteral("%1: %2 %3 has no alias").arg(sub.where(r), column, id));
        }
    }
    const TsvTable acu = ReadTsv(QStringLiteral("loc.symptom_acu.tsv"));
    for (int r = 0; r < acu.rows.size(); ++r) {
        if (!s_index->has(QStringLiteral("4"), acu.cell(r, QStringLiteral("acuId"))))
            faults.append(QStringLiteral("%1: acuId %2 is no point")
                              .arg(acu.where(r), acu.cell(r, QStringLiteral("acuId"))));
        if (!s_index->has(QStringLiteral("2"), acu.cell(r, QStringLiteral("synId"))))
            faults.append(QStringLiteral("%1: synId %2 is no syndrome")
                              .arg(acu.where(r), acu.cell(r, QStringLiteral("synId"))));
        if (!s_index->has(QStringLiteral("1"), acu.cell(r, QStringLiteral("symid"))))
            faults.append(QStringLiteral("%1: symid %2 is no symptom")
                              .arg(acu.where(r), acu.cell(r, QStringLiteral("symid"))));
    }
    EXPECT_NO_FAULTS(faults);
}

// A TCM diagnosis name read from a text is what a chosen diagnosis is: it adds
// no symptom code. Where the same name is also a symptom or disease item ("咳嗽",
// "感冒"), it adds that item's code, never the diagnosis id read as a symptom id.
TEST_F(KnowledgeLint, NoDiagnosisNameIsCodedAsASymptom)
{
    const hs::TAlieaseList aliases = LoadAliasList();
    const hs::TextRecogniser recogniser(aliases);
    QStringList faults;
    int checked = 0;
    for (const hs::TAliease &a : aliases) {
        if (a.types != "8")
            continue;
        ++checked;
        const hs::Recognition r = recogniser.recognise(a.name);
        // The codes of a symptom entry of the same name, compound signs by their parts.
        QSet<QString> allowed;
        for (const hs::TAliease &b : aliases) {
            if (b.types != "1" || b.name != a.name)
                continue;
            hs::RecognisedTerm same;
            same.entry = &b;
            for (const std::string &code : hs::diagnosis::CodesOfTerms({same}))
                allowed.insert(QString::fromStdString(code));
        }
        for (const std::string &code : hs::diagnosis::CodesOfTerms(r.terms)) {
            if (!allowed.contains(QString::fromStdString(code)))
                faults.append(QStringLiteral("loc.aliases.tsv: diagnosis %1 (id %2) is coded as symptom %3")
                                  .arg(QString::fromStdString(a.name), QString::fromStdString(a.id),
                                       QString::fromStdString(code)));
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_NO_FAULTS(faults);
}

// Every row of the wordings table names entries of the vocabulary and reads as
// what it names: the wording is a symptom name that stands for its targets' codes.
TEST_F(KnowledgeLint, WordingsNameVocabularyEntries)
{
    QFile file(KnowledgeDir() + QStringLiteral("/diagnostics/wordings.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << "diagnostics/wordings.tsv is missing";
    const hs::TAlieaseList aliases = LoadAliasList();
    QHash<QString, const hs::TAliease *> byName;
    for (const hs::TAliease &a : aliases) {
        if (a.types == "1" && !byName.contains(QString::fromStdString(a.name)))
            byName.insert(QString::fromStdString(a.name), &a);
    }
    auto codesOf = [](const hs::TAliease *e) {
        hs::RecognisedTerm t;
        t.entry = e;
        QSet<QString> codes;
        for (const std::string &c : hs::diagnosis::CodesOfTerms({t}))
            codes.insert(QString::fromStdString(c));
        return codes;
    };
    QStringList faults;
    int rows = 0;
    int line = 0;
    while (!file.atEnd()) {
        ++line;
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        if (text.isEmpty() || text.startsWith(u'#') || text.startsWith(QStringLiteral("wording\t")))
            continue;
        const QString where = QStringLiteral("diagnostics/wordings.tsv:%1").arg(line);
        const QStringList cells = text.split(u'\t');
        if (cells.size() < 2) {
            faults << where + QStringLiteral(": needs a wording and its target");
            continue;
        }
        ++rows;
        QSet<QString> want;
        for (const QString &target : cells[1].split(u'+')) {
            if (!byName.contains(target))
                faults << where + QStringLiteral(": target %1 is no symptom name").arg(target);
            else
                want += codesOf(byName.value(target));
        }
        if (!byName.contains(cells[0]))
            faults << where + QStringLiteral(": %1 is not in loc.aliases.tsv (build the knowledge)").arg(cells[0]);
        else if (codesOf(byName.value(cells[0])) != want)
            faults << where + QStringLiteral(": %1 does not stand for %2").arg(cells[0], cells[1]);
    }
    EXPECT_GT(rows, 1000);
    EXPECT_NO_FAULTS(faults);
}

// Stored visits name syndromes by id: every id ever given stays in the syndrome
// table. A syndrome merged into another keeps a closed row that names the other,
// with its formulas, so such a visit still opens its formulas.
TEST_F(KnowledgeLint, SyndromeIdsOfStoredVisitsStay)
{
    const TsvTable lock = ReadTsv(QStringLiteral("diagnostics/ids.lock.tsv"));
    const TsvTable synPre = ReadTsv(QStringLiteral("ai_tcm.syn_pre.tsv"));
    QHash<QString, int> rows;
    for (int r = 0; r < s_syn->rows.size(); ++r)
        rows.insert(s_syn->cell(r, QStringLiteral("ID")), r);
    QSet<QString> withFormulas;
    for (int r = 0; r < synPre.rows.size(); ++r)
        withFormulas.insert(synPre.cell(r, QStringLiteral("synid")));
    QStringList faults;
    int merged = 0;
    for (int r = 0; r < lock.rows.size(); ++r) {
        if (lock.rows[r].value(0) != u"syn")
            continue;
        const QString id = lock.rows[r].value(2);
        if (!rows.contains(id)) {
            faults << lock.where(r) + QStringLiteral(": syndrome %1 (%2) is gone from ai_tcm.syn.tsv")
                                          .arg(id, lock.rows[r].value(1));
            continue;
        }
        if (s_syn->cell(rows.value(id), QStringLiteral("IsOpen")) == u"0") {
            ++merged;
            if (!withFormulas.contains(id))
                faults << lock.where(r) + QStringLiteral(": merged syndrome %1 has no formulas").arg(id);
        }
    }
    EXPECT_GE(merged, 2);
    EXPECT_NO_FAULTS(faults);
}

} // namespace
