#include "engine/loaders/knowledge_loader.h"

#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"
#include "data/text/cipher.h"

#include <QSqlQuery>
#include <QVariant>

namespace hs {

namespace {

std::string text(const QVariant &v)
{
    return v.isNull() ? std::string() : v.toString().toStdString();
}

// Numbers kept as text the way the screens show them: "12.5", "0".
std::string numberText(const QVariant &v)
{
    return v.isNull() ? std::string() : QString::number(v.toDouble()).toStdString();
}

std::string dateText(const QVariant &v)
{
    const QDateTime dt = sqlDateTime(v);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()
                        : std::string();
}

} // namespace

KnowledgeLoader::KnowledgeLoader(TDMServer &db, const Cipher &cipher)
    : m_db(db)
    , m_cipher(cipher)
{
}

bool KnowledgeLoader::decrypt(const QVariant &value, std::string *out, const char *table)
{
    QString error;
    const QString plain = m_cipher.DeCrypt(value.toString(), &error);
    if (!error.isEmpty()) {
        m_lastError = QStringLiteral("%1：%2").arg(QString::fromUtf8(table), error);
        return false;
    }
    *out = plain.toStdString();
    return true;
}

LoadOutcome KnowledgeLoader::GetAliases(TAlieaseList &LstAliases)
{
    m_lastError.clear();
    LstAliases.clear();
    QSqlQuery *q = m_db.GetDB_Loc(SqlStatement(
        "SELECT type, id, name2, pinyin, ids, classid, mutex, gender, childTag, stdTag, exTag "
        "FROM aliases WHERE type IN (1, 2, 4, 5, 6, 8) AND classid > -1 "
        "ORDER BY strLen, type, id"));
    if (!q)
        return LoadOutcome::False;
    while (q->next()) {
        TAliease a;
        a.types = text(q->value(0));
        a.id = text(q->value(1));
        if (!decrypt(q->value(2), &a.name, "aliases.name2"))
            return LoadOutcome::Error;
        a.pinyin = q->value(3).toString().toUpper().toStdString();
        a.ids = text(q->value(4));
        a.classId = text(q->value(5));
        a.mutex = text(q->value(6));
        a.gender = text(q->value(7));
        a.childTag = text(q->value(8));
        a.stdTag = text(q->value(9));
        a.extag = text(q->value(10));
        LstAliases.push_back(std::move(a));
    }
    return LoadOutcome::Done;
}

LoadOutcome KnowledgeLoader::GetHerbPriceList(TAlieaseList &LstHerbPrice, const QString &shopId)
{
    m_lastError.clear();
    LstHerbPrice.clear();
    SqlStatement stmt(
        "SELECT Id AS id, name, pinyin, price, taboo, sbf, toxicity, dosage, bigUnit, "
        "Unit AS units, useway, classid AS classId, 0 AS disPrice, NULL AS disDt1, "
        "NULL AS disDt2, '' AS className, '' AS ids, strLen AS strlen, flag, maxDosage, pregnancy "
        "FROM tcm.herb_shop WHERE shopId = :shop AND flag >= 0 "
        "UNION ALL "
        "SELECT OpeId, name, Pinyin, price, '', '', '', '', '', '', useway, 3, disPrice, disDt1, "
        "disDt2, class, ids, strLen, 1, NULL, NULL "
        "FROM tcm.ope_shop WHERE shopId = :shopOpe "
        "ORDER BY strlen, classId, id");
    stmt.bind(QStringLiteral("shop"), idValue(shopId));
    stmt.bind(QStringLiteral("shopOpe"), idValue(shopId));
    QSqlQuery *q = m_db.GetDB(stmt, true);
    if (!q)
        return LoadOutcome::False;
    while (q->next()) {
        TAliease a;
        a.id = text(q->value(0));
        a.name = text(q->value(1));
        a.pinyin = text(q->value(2));
        a.price = q->value(3).toDouble();
        a.taboo = text(q->value(4));
        a.sbf = text(q->value(5));
        a.toxicity = text(q->value(6));
        a.dosage = text(q->value(7));
        a.bigUnit = text(q->value(8));
        a.units = text(q->value(9));
        a.useway = text(q->value(10));
        a.classId = text(q->value(11));
        a.disPrice = numberText(q->value(12));
        a.disDt1 = dateText(q->value(13));
        a.disDt2 = dateText(q->value(14));
        a.className = text(q->value(15));
        a.ids = text(q->value(16));
        a.flag = text(q->value(18));
        a.maxDosage = numberText(q->value(19));
        a.pregnancy = text(q->value(20));
        LstHerbPrice.push_back(std::move(a));
    }

    q = m_db.GetDB_Loc(
        SqlStatement("SELECT Id, name2, pinyin, class, Ids, strlen, useway FROM ope "
                     "WHERE class <> '针灸' AND class <> '护理' ORDER BY strlen, Id"));
    if (!q)
        return LoadOutcome::Done; // the clinic's own entries are enough to work with
    while (q->next()) {
        TAliease a;
        a.id = text(q->value(0));
        if (!decrypt(q->value(1), &a.name, "ope.name2"))
            return LoadOutcome::Error;
        a.pinyin = text(q->value(2));
        a.className = text(q->value(3));
        if (!q->value(4).toString().isEmpty() && !decrypt(q->value(4), &a.ids, "ope.Ids"))
            return LoadOutcome::Error;
        a.useway = text(q->value(6));
        a.classId = std::string(1, '3'); // treatments
        LstHerbPrice.push_back(std::move(a));
    }
    return LoadOutcome::Done;
}

LoadOutcome KnowledgeLoader::LoadData(DiseaseTable &table)
{
    m_lastError.clear();
    if (table.MaxId() != 0)
        return LoadOutcome::Done;
    QSqlQuery *q = m_db.GetDBAPI(SqlStatement(
        "SELECT ID, Name, [OR], Weight, SymIdStr, DifferentialDiagnosisIdStr, "
        "CardinalSymptomIdStr, SymModIdStr, Dep1, Dep2, HintContent, NegativeSymIdStr, "
        "DecWeightSymIdStr, MatchModFlag, ModPreIdStr, Tre, Pre, AcuId, reference "
        "FROM ai_tcm.syn WHERE IsOpen = 1 ORDER BY ID"));
    if (!q)
        return LoadOutcome::False;
    std::vector<TDisease> rows;
    while (q->next()) {
        TDisease d;
        d.Id = q->value(0).toInt();
        d.Name = text(q->value(1));
        d.ORValue = text(q->value(2));
        d.Weight = text(q->value(3));
        d.SymIdStr = text(q->value(4));
        d.DifferentialDiagnosis = text(q->value(5));
        d.CardinalSymptom = text(q->value(6));
        d.SymModIdStr = text(q->value(7));
        d.Dep1 = text(q->value(8));
        d.Dep2 = text(q->value(9));
        d.HintContent = text(q->value(10));
        d.NegativeSymIdStr = text(q->value(11));
        d.DecWeightSymIdStr = text(q->value(12));
        d.MatchModFlagStr = text(q->value(13));
        d.ModPreIdStr = text(q->value(14));
        d.Tre = text(q->value(15));
        d.Pre = text(q->value(16));
        d.AcuId = q->value(17).toInt();
        d.reference = text(q->value(18));
        rows.push_back(std::move(d));
    }
    q->finish();
    table.assign(std::move(rows));
    return LoadOutcome::Done;
}

} // namespace hs
