// hengsu-admin diagnose: scores an installation's syndrome table against a list
// of symptoms the way a consultation's diagnosis run does, and prints the ranking.

#include "data/text/engine_text.h"
#include "tools/admin_command.h"
#include "tools/admin_options.h"

#include "data/db/install_key.h"

#include "data/db/dmserver.h"
#include "data/db/install_settings.h"
#include "data/db/message_sink.h"
#include "data/text/cipher.h"
#include "engine/diagnosis_codes.h"
#include "engine/diagnosis_run.h"
#include "engine/text_diagnosis.h"
#include "engine/simplified_text.h"
#include "engine/text_recogniser.h"
#include "engine/loaders/knowledge_loader.h"

#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>

namespace {

using hs::admin::err;
using hs::admin::out;
using hs::qs;

class StderrSink : public hs::MessageSink
{
public:
    void showMessage(const QString &text, Kind) override { err(text); }
};

// The symptom entry a name or id stands for: the first of the list (shortest
// names first) among symptoms, tongue, pulse and disease items.
const hs::TAliease *findSymptom(const hs::TAlieaseList &aliases, const QString &token)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const std::string key = token.toStdString();
    const bool byId = digits.match(token).hasMatch();
    const hs::TAliease *synonym = nullptr;
    for (const hs::TAliease &a : aliases) {
        if (a.types != "1" || (byId ? a.id : a.name) != key)
            continue;
        if (!byId || a.stdTag == "1")
            return &a;
        if (!synonym)
            synonym = &a;
    }
    return synonym;
}

int printRanking(const hs::diagnosis::DiagnosisOutcome &outcome);

// Text of a record as it may be echoed on a terminal: control characters (an
// escape sequence in a pasted record, a stray carriage return) are shown as
// \xNN / \uNNNN instead of acting on the terminal.
QString escapeControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029
            || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        if (!control)
            out += c;
        else if (u < 0x100)
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
    }
    return out;
}

// The standard name of an entry's id, for the listing.
QString standardName(const hs::TAlieaseList &aliases, const std::string &types, const std::string &id,
                     const std::string &fallback)
{
    for (const hs::TAliease &a : aliases) {
        if (a.types == types && a.id == id && a.stdTag == "1")
            return qs(a.name);
    }
    return qs(fallback);
}

// What a recognised entry stands for: its standard name, or for a wording that
// stands for several entries ("头身疼痛") their names joined by "+".
QString meaningOf(const hs::TAlieaseList &aliases, const hs::TAliease *e)
{
    if (e->types == "1" && e->stdTag != "1" && !e->ids.empty() && e->ids != "0") {
        QStringList parts;
        for (const QString &id : qs(e->ids).split(QLatin1Char(',')))
            parts << standardName(aliases, "1", id.toStdString(), id.toStdString());
        return parts.join(QLatin1Char('+'));
    }
    return standardName(aliases, e->types, e->id, e->name);
}

int diagnoseText(const hs::DiseaseTable &table, const hs::TAlieaseList &aliases,
    const QString &text, const QString &sex, int age, int top)
{
    const hs::TextRecogniser recogniser(aliases);
    const hs::diagnosis::TextDiagnosis d = hs::diagnosis::DiagnoseText(
        table, recogniser, text.toStdString(), hs::diagnosis::IsMale(sex.toStdString()), age, top);
    const std::string utf8 = text.toStdString();
    // Each found term with the words it was read from: "written（meaning）".
    auto names = [&](const std::vector<hs::RecognisedTerm> &terms, bool diagnoses) {
        QStringList l;
        for (const hs::RecognisedTerm &t : terms) {
            if ((t.entry->types == "8") != diagnoses)
                continue;
            const QString written = escapeControls(qs(utf8.substr(t.begin, t.end - t.begin)));
            const QString name = meaningOf(aliases, t.entry);
            l << (written == name ? name : QStringLiteral("%1（%2）").arg(written, name));
        }
        return l;
    };
    auto joined = [](const QStringList &l) {
        return l.isEmpty() ? QStringLiteral("无") : l.join(QStringLiteral("，"));
    };
    QStringList unplaced;
    for (const hs::UnplacedText &u : d.recognition.unplaced)
        unplaced << escapeControls(qs(u.text));
    if (!hs::TraditionalConversionAvailable())
        err(QStringLiteral("warning: 繁体字转换表（OpenCC t2s.json）无法打开，繁体字不能识别"));
    out(QStringLiteral("识别：%1").arg(joined(names(d.recognition.terms, false))));
    // A TCM diagnosis named in the text is kept as the consultation's diagnosis;
    // it adds no symptom code.
    const QStringList diagnoses = names(d.recognition.terms, true);
    if (!diagnoses.isEmpty())
        out(QStringLiteral("中医诊断：%1").arg(joined(diagnoses)));
    if (!d.recognition.negated.empty())
        out(QStringLiteral("否定：%1").arg(joined(names(d.recognition.negated, false)
                                                 + names(d.recognition.negated, true))));
    out(QStringLiteral("未识别：%1").arg(joined(unplaced)));
    if (!d.outcome.ran) {
        err(QStringLiteral("diagnose: 至少需要两个症状编码或一个主症"));
        return 1;
    }
    out(QStringLiteral("编码：%1").arg(qs(d.outcome.codeText)));
    return printRanking(d.outcome);
}

int runDiagnose(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Scores the installation's syndromes against the given symptoms (names or ids, "
        "separated by \"，\" or \",\") and prints the best candidates with their score, "
        "matched symptoms, treatment and formulas. With --text the symptoms are read from a "
        "complaint written as free text: it prints what it recognised, what the text denies "
        "and what it could not place, then ranks; --text-file reads a longer record from a "
        "file (\"-\" for standard input), in UTF-8."));
    p.addHelpOption();
    p.addOption(hs::admin::programDirOption());
    p.addOption({ QStringLiteral("sex"), QStringLiteral("Patient's sex: 男 or 女."),
        QStringLiteral("SEX") });
    p.addOption(
        { QStringLiteral("age"), QStringLiteral("Patient's age in years."), QStringLiteral("N") });
    p.addOption({ QStringLiteral("top"), QStringLiteral("How many candidates to keep (default 4)."),
        QStringLiteral("K"), QStringLiteral("4") });
    p.addOption({ QStringLiteral("main"), QStringLiteral("The main symptom (name or id)."),
        QStringLiteral("NAME") });
    p.addOption({ QStringLiteral("text"),
        QStringLiteral("A complaint in free text, e.g. 胃脘胀痛两周，嗳气频作，舌苔薄白，脉弦."),
        QStringLiteral("TEXT") });
    p.addOption({ QStringLiteral("text-file"),
        QStringLiteral("A complaint or case record in free text read from FILE (UTF-8); - reads "
                       "standard input."),
        QStringLiteral("FILE") });
    p.addPositionalArgument(QStringLiteral("symptoms"), QStringLiteral("症状1，症状2，…"));
    if (const auto done = hs::admin::parseArguments(p, QStringLiteral("diagnose"), args,
                                                   hs::admin::Positional::Own))
        return *done;
    const QString sex = p.value(QStringLiteral("sex"));
    bool ageOk = false;
    const int age = p.value(QStringLiteral("age")).toInt(&ageOk);
    bool topOk = false;
    const int top = p.value(QStringLiteral("top")).toInt(&topOk);
    const bool byFile = p.isSet(QStringLiteral("text-file"));
    const bool byText = p.isSet(QStringLiteral("text")) || byFile;
    if ((p.isSet(QStringLiteral("text")) && byFile) || (sex != QStringLiteral("男") && sex != QStringLiteral("女")) || !ageOk || age < 0 || !topOk
        || top < 1 || p.positionalArguments().size() != (byText ? 0 : 1)
        || (byText && p.isSet(QStringLiteral("main")))) {
        err(QStringLiteral("diagnose: needs --sex 男|女, --age N (N >= 0), --top K (K >= 1) "
                           "and either one symptom list, --text or --text-file (without --main); see --help"));
        return 2;
    }

    QString text = p.value(QStringLiteral("text"));
    if (byFile) {
        const QString path = p.value(QStringLiteral("text-file"));
        QFile f;
        const bool opened = path == QStringLiteral("-")
            ? f.open(stdin, QIODevice::ReadOnly)
            : (f.setFileName(path), f.open(QIODevice::ReadOnly));
        if (!opened) {
            err(QStringLiteral("diagnose: cannot read %1: %2").arg(escapeControls(path), f.errorString()));
            return 1;
        }
        const QByteArray bytes = f.readAll();
        text = QString::fromUtf8(bytes);
        if (text.toUtf8() != bytes) {
            err(QStringLiteral("diagnose: %1 is not UTF-8 text").arg(escapeControls(path)));
            return 1;
        }
    }

    hs::InstallSettings settings;
    if (!hs::admin::loadInstallation(p, QStringLiteral("diagnose"), &settings))
        return 1;

    StderrSink sink;
    hs::TDMServer db(settings, &sink);
    const hs::Cipher cipher(settings.keyText);
    // With another installation's key every name reads as garbage and every
    // symptom would look unknown.
    if (hs::compareInstallationKey(db, cipher) == hs::KeyMatch::Differs) {
        err(QStringLiteral("diagnose: the key text of db/hengsu.conf does not fit this installation's "
                           "data"));
        return 1;
    }
    hs::KnowledgeLoader loader(db, cipher);
    hs::TAlieaseList aliases;
    hs::DiseaseTable table;
    if (loader.GetAliases(aliases) != hs::LoadOutcome::Done) {
        err(QStringLiteral("diagnose: 读取【基础数据】失败 ") + loader.lastError());
        return 1;
    }
    if (loader.LoadData(table) != hs::LoadOutcome::Done) {
        err(QStringLiteral("diagnose: 读取【AI数据】失败 ") + loader.lastError());
        return 1;
    }
    for (const hs::rules::RuleDefect &d : table.defects())
        err(QStringLiteral("warning: ") + qs(d.message));

    if (byText)
        return diagnoseText(table, aliases, text, sex, age, top);

    // Disease chips come first in a run's codes, then symptoms, tongue and pulse.
    std::vector<const hs::TAliease *> diseases;
    std::vector<const hs::TAliease *> others;
    std::vector<std::string> rawIds; // ids typed that have no entry
    auto addToken = [&](const QString &token) -> const hs::TAliease * {
        const hs::TAliease *a = findSymptom(aliases, token);
        if (a) {
            auto &group = a->classId == "8" ? diseases : others;
            if (std::find(group.begin(), group.end(), a) == group.end())
                group.push_back(a);
        }
        return a;
    };
    static const QRegularExpression separators(QStringLiteral("[，,]"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    for (QString token : p.positionalArguments().first().split(separators)) {
        token = token.trimmed();
        if (token.isEmpty())
            continue;
        if (!addToken(token)) {
            if (digits.match(token).hasMatch()) {
                rawIds.push_back(token.toStdString());
            } else {
                err(QStringLiteral("未知症状：%1，已跳过").arg(token));
            }
        }
    }
    hs::diagnosis::DiagnosisRequest request;
    if (p.isSet(QStringLiteral("main"))) {
        const QString main = p.value(QStringLiteral("main")).trimmed();
        if (const hs::TAliease *a = addToken(main)) {
            request.mainId = a->id;
        } else if (digits.match(main).hasMatch()) {
            request.mainId = main.toStdString();
        } else {
            err(QStringLiteral("未知主症：%1，已跳过").arg(main));
        }
    }
    for (const hs::TAliease *a : diseases)
        hs::diagnosis::AddSymCodes(request.codes, a->id);
    for (const hs::TAliease *a : others)
        hs::diagnosis::AddSymCodes(request.codes, a->ids.empty() || a->ids == "0" ? a->id : a->ids);
    for (const std::string &id : rawIds)
        hs::diagnosis::AddSymCodes(request.codes, id);
    request.male = hs::diagnosis::IsMale(sex.toStdString());
    request.age = age;
    request.outCountLmt = top;

    const hs::diagnosis::DiagnosisOutcome outcome = hs::diagnosis::RunDiagnosis(table, request);
    if (!outcome.ran) {
        err(QStringLiteral("diagnose: 至少需要两个症状编码或一个主症"));
        return 1;
    }
    out(QStringLiteral("编码：%1").arg(qs(outcome.codeText)));
    if (!request.mainId.empty())
        out(QStringLiteral("主症：%1").arg(qs(request.mainId)));
    return printRanking(outcome);
}

int printRanking(const hs::diagnosis::DiagnosisOutcome &outcome)
{
    if (outcome.error) {
        err(qs(outcome.error->message));
        return 1;
    }
    if (outcome.shown.empty()) {
        out(QStringLiteral("无推荐证型"));
        return 0;
    }
    int rank = 0;
    for (const hs::TIll &ill : outcome.shown) {
        out(QStringLiteral("%1. [%2] %3  得分 %4  匹配 %5")
                .arg(++rank)
                .arg(ill.Id)
                .arg(qs(ill.Name))
                .arg(ill.SymWeight)
                .arg(ill.SymCount));
        out(QStringLiteral("   治法：%1").arg(qs(ill.Tre)));
        QStringList formulas;
        for (const hs::diagnosis::PreRecord &r : hs::diagnosis::ParsePreList(ill.Pre)) {
            if (formulas.size() == 3)
                break;
            formulas << QStringLiteral("%1 %2").arg(
                qs(r.id), qs(hs::diagnosis::CutBracket(r.name)));
        }
        out(QStringLiteral("   方剂：%1").arg(formulas.join(QStringLiteral("；"))));
    }
    return 0;
}

} // namespace

HS_ADMIN_COMMAND(
    "diagnose", "score the syndromes of an installation against a symptom list", runDiagnose)
