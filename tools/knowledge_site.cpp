#include "tools/knowledge_site.h"

#include "data/db/install_settings.h"
#include "data/schema/knowledge_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QUrl>

namespace hs::site {

namespace {

// A knowledge table read by column name.
struct Table
{
    KnowledgeFile file;
    QString cell(int row, const QString &column) const
    {
        const qsizetype c = file.header.indexOf(column);
        return c < 0 ? QString() : file.rows[row].value(c);
    }
    int size() const { return static_cast<int>(file.rows.size()); }
};

bool readTable(const QString &dir, const QString &name, Table *t, QString *error)
{
    return t->file.read(QDir(dir).filePath(name), error);
}

QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}

// Herb categories of the alias classid (herbs) and formula categories.
const QStringList kHerbClasses = {
    QString(), QStringLiteral("解表药"), QStringLiteral("清热药"), QStringLiteral("泻下药"),
    QStringLiteral("祛风湿药"), QStringLiteral("化湿药"), QStringLiteral("利水渗湿药"),
    QStringLiteral("温里药"), QStringLiteral("理气药"), QStringLiteral("消食药"),
    QStringLiteral("驱虫药"), QStringLiteral("止血药"), QStringLiteral("活血化瘀药"),
    QStringLiteral("化痰止咳平喘药"), QStringLiteral("安神药"), QStringLiteral("平肝息风药"),
    QStringLiteral("开窍药"), QStringLiteral("补虚药"), QStringLiteral("收涩药"),
    QStringLiteral("外用药")};
const QStringList kFormulaClasses = {
    QString(), QStringLiteral("解表剂"), QStringLiteral("泻下剂"), QStringLiteral("和解剂"),
    QStringLiteral("清热剂"), QStringLiteral("祛暑剂"), QStringLiteral("温里剂"),
    QStringLiteral("补益剂"), QStringLiteral("固涩剂"), QStringLiteral("安神剂"),
    QStringLiteral("开窍剂"), QStringLiteral("理气剂"), QStringLiteral("理血剂"),
    QStringLiteral("治风剂"), QStringLiteral("治燥剂"), QStringLiteral("祛湿剂"),
    QStringLiteral("祛痰剂"), QStringLiteral("消食剂"), QStringLiteral("驱虫剂"),
    QStringLiteral("痈疡剂"), QStringLiteral("经产剂")};

QString page(const QString &title, const QString &depth, const QString &body)
{
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
               "<title>%1</title><style>body{font-family:\"微软雅黑\",sans-serif;max-width:52em;"
               "margin:1em auto;padding:0 1em;line-height:1.6;color:#222}h1{color:#7a3b1e}"
               "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:2px 8px;"
               "text-align:left}.warn{color:#b00020}.note{color:#666;font-size:90%}</style>"
               "</head><body><p class=\"note\"><a href=\"%2index.html\">衡素知识库</a> · "
               "<a href=\"%2help_ai.html\">AI辨证说明</a></p>\n<h1>%1</h1>\n%3\n"
               "<p class=\"note\">本页由衡素知识库生成，供临床参考；用药前请核对剂量、禁忌与患者情况。</p>"
               "</body></html>\n")
        .arg(esc(title), depth, body);
}

// Pages are written into a staging folder that replaces the site only when complete.
bool writeFile(const QString &path, const QString &text, QString *error)
{
    QFile f(path);
    const QByteArray bytes = text.toUtf8();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

QString link(const QString &folder, const QString &id, const QString &name)
{
    return QStringLiteral("<a href=\"../%1/%2.html\">%3</a>").arg(folder, id, esc(name));
}

QString row(const QString &label, const QString &valueHtml)
{
    return QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(esc(label), valueHtml);
}

} // namespace

QString InstallationSiteDir(const InstallSettings &settings)
{
    return QDir(settings.programDir).filePath(QStringLiteral("site"));
}

QString SiteBaseOf(const QString &siteDir)
{
    QString base = QUrl::fromLocalFile(QDir(siteDir).absolutePath()).toString();
    if (!base.endsWith(QLatin1Char('/')))
        base.append(QLatin1Char('/'));
    return base;
}

namespace {

bool writeSite(const QString &knowledgeDir, const QString &outDir, SiteReport *report, QString *error);

} // namespace

bool WriteKnowledgeSite(const QString &knowledgeDir, const QString &outDir, SiteReport *report,
                        QString *error)
{
    const QString target = QDir(outDir).absolutePath();
    const QString staging = target + QStringLiteral(".new");
    const QString old = target + QStringLiteral(".old");
    QDir(staging).removeRecursively();
    QDir(old).removeRecursively();
    *report = SiteReport();
    if (!writeSite(knowledgeDir, staging, report, error)) {
        QDir(staging).removeRecursively();
        return false;
    }
    // Swap: the old site stays until the new one is in place.
    if (QFileInfo::exists(target) && !QDir().rename(target, old)) {
        *error = QStringLiteral("cannot move %1 aside").arg(target);
        QDir(staging).removeRecursively();
        return false;
    }
    if (!QDir().rename(staging, target)) {
        *error = QStringLiteral("cannot move %1 to %2").arg(staging, target);
        QDir().rename(old, target);
        return false;
    }
    QDir(old).removeRecursively();
    return true;
}

namespace {

bool writeSite(const QString &knowledgeDir, const QString &outDir, SiteReport *report, QString *error)
{
    Table aliases, syn, synPre, pre, shop, acu;
    if (!readTable(knowledgeDir, QStringLiteral("loc.aliases.tsv"), &aliases, error)
        || !readTable(knowledgeDir, QStringLiteral("ai_tcm.syn.tsv"), &syn, error)
        || !readTable(knowledgeDir, QStringLiteral("ai_tcm.syn_pre.tsv"), &synPre, error)
        || !readTable(knowledgeDir, QStringLiteral("ai_tcm.pre.tsv"), &pre, error)
        || !readTable(knowledgeDir, QStringLiteral("tcm.herb_shop.tsv"), &shop, error)
        || !readTable(knowledgeDir, QStringLiteral("loc.symptom_acu.tsv"), &acu, error))
        return false;
    for (const char *sub : {"syn", "herb", "pre"}) {
        if (!QDir().mkpath(QDir(outDir).filePath(QLatin1String(sub)))) {
            *error = QStringLiteral("cannot create %1").arg(QDir(outDir).filePath(QLatin1String(sub)));
            return false;
        }
    }

    // Names by type and id; synonyms per id; categories.
    QHash<QString, QHash<QString, QString>> names; // type -> id -> standard name
    QHash<QString, QHash<QString, QStringList>> synonyms;
    QHash<QString, QHash<QString, int>> classOf;
    for (int r = 0; r < aliases.size(); ++r) {
        const QString type = aliases.cell(r, QStringLiteral("type"));
        const QString id = aliases.cell(r, QStringLiteral("id"));
        const QString name = aliases.cell(r, QStringLiteral("name2"));
        if (aliases.cell(r, QStringLiteral("stdTag")) == u"1") {
            names[type].insert(id, name);
            classOf[type].insert(id, aliases.cell(r, QStringLiteral("classid")).toInt());
        } else {
            synonyms[type][id].append(name);
        }
    }
    const QString pregnancyId = [&] {
        for (auto it = names.value(QStringLiteral("1")).cbegin(); it != names.value(QStringLiteral("1")).cend(); ++it) {
            if (it.value() == u"妊娠期")
                return it.key();
        }
        return QString();
    }();

    // Formulas: herbs, usage; which syndromes use them, with source and precautions.
    struct Formula
    {
        QString id, herbs, useway, source, taboo;
        QStringList syndromes;
    };
    QMap<int, Formula> formulas;
    QHash<QString, QStringList> formulasOfHerb;
    for (int r = 0; r < pre.size(); ++r) {
        Formula f;
        f.id = pre.cell(r, QStringLiteral("preid"));
        f.herbs = pre.cell(r, QStringLiteral("herbIds"));
        f.useway = pre.cell(r, QStringLiteral("useway"));
        for (const QString &item : f.herbs.split(u'|', Qt::SkipEmptyParts))
            formulasOfHerb[item.section(u',', 0, 0)].append(f.id);
        formulas.insert(f.id.toInt(), f);
    }
    struct Syndrome
    {
        QString id, name, tre, reference, symIds, cardinal, dep;
        QList<QJsonObject> pres;
    };
    QMap<int, Syndrome> syndromes;
    for (int r = 0; r < syn.size(); ++r) {
        Syndrome s;
        s.id = syn.cell(r, QStringLiteral("ID"));
        s.name = syn.cell(r, QStringLiteral("Name"));
        s.tre = syn.cell(r, QStringLiteral("Tre"));
        s.reference = syn.cell(r, QStringLiteral("reference"));
        s.symIds = syn.cell(r, QStringLiteral("SymIdStr"));
        s.cardinal = syn.cell(r, QStringLiteral("CardinalSymptomIdStr"));
        for (const QJsonValue &v : QJsonDocument::fromJson(syn.cell(r, QStringLiteral("Pre")).toUtf8()).array()) {
            const QJsonObject o = v.toObject();
            s.pres.append(o);
            const int fid = o.value(QStringLiteral("id")).toInt();
            if (!formulas.contains(fid))
                continue;
            Formula &f = formulas[fid];
            if (f.source.isEmpty())
                f.source = o.value(QStringLiteral("remark")).toString();
            if (f.taboo.isEmpty())
                f.taboo = o.value(QStringLiteral("taboo")).toString();
        }
        syndromes.insert(s.id.toInt(), s);
    }
    // Source and precautions of formulas no syndrome names (optional file).
    Table notes;
    QString notesError;
    if (readTable(knowledgeDir, QStringLiteral("site.formula_notes.tsv"), &notes, &notesError)) {
        for (int r = 0; r < notes.size(); ++r) {
            const int fid = notes.cell(r, QStringLiteral("preid")).toInt();
            if (!formulas.contains(fid))
                continue;
            Formula &f = formulas[fid];
            if (f.source.isEmpty())
                f.source = notes.cell(r, QStringLiteral("source"));
            if (f.taboo.isEmpty())
                f.taboo = notes.cell(r, QStringLiteral("taboo"));
        }
    }
    for (int r = 0; r < synPre.size(); ++r) {
        const int fid = synPre.cell(r, QStringLiteral("preid")).toInt();
        const QString sid = synPre.cell(r, QStringLiteral("synid"));
        if (formulas.contains(fid) && !formulas[fid].syndromes.contains(sid))
            formulas[fid].syndromes.append(sid);
    }
    QHash<QString, QStringList> pointsOf; // syndrome -> point names
    for (int r = 0; r < acu.size(); ++r) {
        QStringList &l = pointsOf[acu.cell(r, QStringLiteral("synId"))];
        const QString p = acu.cell(r, QStringLiteral("acuName"));
        if (!l.contains(p))
            l.append(p);
    }
    auto synLink = [&](const QString &id) {
        return link(QStringLiteral("syn"), id, syndromes.value(id.toInt()).name);
    };
    auto herbLink = [&](const QString &id, const QString &fallback) {
        const QString n = names.value(QStringLiteral("5")).value(id, fallback);
        return link(QStringLiteral("herb"), id, n);
    };
    const QString depth = QStringLiteral("../");

    // Formula pages.
    for (const Formula &f : formulas) {
        const QString name = names.value(QStringLiteral("6")).value(f.id);
        if (name.isEmpty())
            continue;
        QString table;
        for (const QString &item : f.herbs.split(u'|', Qt::SkipEmptyParts)) {
            const QStringList p = item.split(u',');
            if (p.size() == 4)
                table += QStringLiteral("<tr><td>%1</td><td>%2 %3</td></tr>")
                             .arg(herbLink(p[0], p[1]), esc(p[2]), esc(p[3]));
        }
        QString body = QStringLiteral("<table>\n");
        const QStringList syns = synonyms.value(QStringLiteral("6")).value(f.id);
        if (!syns.isEmpty())
            body += row(QStringLiteral("别名"), esc(syns.join(QStringLiteral("、"))));
        body += row(QStringLiteral("分类"), esc(kFormulaClasses.value(classOf.value(QStringLiteral("6")).value(f.id))));
        body += row(QStringLiteral("出处"), esc(f.source.isEmpty() ? QStringLiteral("—") : f.source));
        body += row(QStringLiteral("用法"), esc(f.useway));
        body += row(QStringLiteral("注意"), f.taboo.isEmpty() ? QStringLiteral("—")
                                                               : QStringLiteral("<span class=\"warn\">%1</span>")
                                                                     .arg(esc(f.taboo).replace(u'|', QStringLiteral("；"))));
        body += QStringLiteral("</table>\n<h2>组成与剂量（成人日量）</h2>\n<table><tr><th>药名</th><th>剂量</th></tr>%1</table>\n")
                    .arg(table);
        QStringList used;
        for (const QString &sid : f.syndromes)
            used << synLink(sid);
        body += QStringLiteral("<h2>应用证型</h2>\n<p>%1</p>\n")
                    .arg(used.isEmpty() ? QStringLiteral("—") : used.join(QStringLiteral("、")));
        if (!writeFile(QDir(outDir).filePath(QStringLiteral("pre/%1.html").arg(f.id)),
                       page(name, depth, body), error))
            return false;
        ++report->formulas;
    }

    // Herb pages (the template clinic's herbal pieces).
    QHash<QString, QString> herbName;
    for (int r = 0; r < shop.size(); ++r) {
        if (shop.cell(r, QStringLiteral("shopId")) == u"1" && shop.cell(r, QStringLiteral("classid")) == u"1")
            herbName.insert(shop.cell(r, QStringLiteral("Id")), shop.cell(r, QStringLiteral("name")));
    }
    for (int r = 0; r < shop.size(); ++r) {
        if (shop.cell(r, QStringLiteral("shopId")) != u"1" || shop.cell(r, QStringLiteral("classid")) != u"1")
            continue;
        const QString id = shop.cell(r, QStringLiteral("Id"));
        const QString name = shop.cell(r, QStringLiteral("name"));
        QString body = QStringLiteral("<table>\n");
        const QStringList syns = synonyms.value(QStringLiteral("5")).value(id);
        if (!syns.isEmpty())
            body += row(QStringLiteral("别名"), esc(syns.join(QStringLiteral("、"))));
        body += row(QStringLiteral("功效分类"), esc(kHerbClasses.value(classOf.value(QStringLiteral("5")).value(id))));
        const QString dose = shop.cell(r, QStringLiteral("dosage"));
        const QString max = shop.cell(r, QStringLiteral("maxDosage"));
        body += row(QStringLiteral("常用量"), esc(dose + QStringLiteral(" g")
                                              + (max.isEmpty() ? QString() : QStringLiteral("（日最大量 %1 g）").arg(max))));
        body += row(QStringLiteral("煎法"), esc(shop.cell(r, QStringLiteral("useway"))));
        const QString tox = shop.cell(r, QStringLiteral("toxicity"));
        body += row(QStringLiteral("毒性"), tox.isEmpty() ? QStringLiteral("无毒") : QStringLiteral("<span class=\"warn\">%1</span>").arg(esc(tox)));
        const bool pregnancy = !pregnancyId.isEmpty()
                               && shop.cell(r, QStringLiteral("taboo")).split(u',').contains(pregnancyId);
        body += row(QStringLiteral("妊娠"), pregnancy ? QStringLiteral("<span class=\"warn\">孕妇禁用或慎用（见《中国药典》）</span>")
                                                     : QStringLiteral("—"));
        QStringList partners;
        for (const QString &o : shop.cell(r, QStringLiteral("sbf")).split(u',', Qt::SkipEmptyParts))
            partners << herbLink(o, herbName.value(o, o));
        body += row(QStringLiteral("配伍禁忌（十八反、十九畏）"),
                    partners.isEmpty() ? QStringLiteral("—") : QStringLiteral("<span class=\"warn\">不宜与 %1 同用</span>").arg(partners.join(QStringLiteral("、"))));
        body += QStringLiteral("</table>\n");
        QStringList inFormulas;
        for (const QString &fid : formulasOfHerb.value(id)) {
            const QString fn = names.value(QStringLiteral("6")).value(fid);
            if (!fn.isEmpty())
                inFormulas << link(QStringLiteral("pre"), fid, fn);
        }
        body += QStringLiteral("<h2>含本药的方剂</h2>\n<p>%1</p>\n")
                    .arg(inFormulas.isEmpty() ? QStringLiteral("—") : inFormulas.join(QStringLiteral("、")));
        if (!writeFile(QDir(outDir).filePath(QStringLiteral("herb/%1.html").arg(id)), page(name, depth, body), error))
            return false;
        ++report->herbs;
    }

    // Syndrome pages: signs by their rule groups, treatment, formulas, points, source.
    const auto &symNames = names.value(QStringLiteral("1"));
    auto symName = [&](const QString &five) {
        QString plain = five;
        while (plain.size() > 1 && plain.startsWith(u'0'))
            plain.remove(0, 1);
        return symNames.value(plain);
    };
    for (const Syndrome &s : syndromes) {
        QMap<QChar, QStringList> groups;
        for (const QString &item : s.symIds.split(u'-', Qt::SkipEmptyParts)) {
            if (item.size() != 10)
                continue;
            const QString n = symName(item.right(5));
            if (!n.isEmpty() && !n.endsWith(QStringLiteral("期）")) && n != u"男性" && n != u"女性")
                groups[item.at(0)].append(n);
        }
        QStringList mains;
        for (const QString &g : s.cardinal.split(u'-', Qt::SkipEmptyParts)) {
            for (int i = 3; i + 5 <= g.size(); i += 5) {
                const QString n = symName(g.mid(i, 5));
                if (!n.isEmpty() && !mains.contains(n))
                    mains << n;
            }
        }
        QString body = QStringLiteral("<table>\n");
        body += row(QStringLiteral("治法"), esc(s.tre));
        body += row(QStringLiteral("主症"), esc(mains.join(QStringLiteral("、"))));
        QString signs;
        for (const QStringList &g : groups)
            signs += QStringLiteral("<li>%1</li>").arg(esc(g.join(QStringLiteral("、"))));
        body += row(QStringLiteral("症状与舌脉"), QStringLiteral("<ul>%1</ul>").arg(signs));
        QStringList pres;
        for (const QJsonObject &o : s.pres) {
            const QString fid = QString::number(o.value(QStringLiteral("id")).toInt());
            QString text = link(QStringLiteral("pre"), fid, o.value(QStringLiteral("name")).toString());
            const QString taboo = o.value(QStringLiteral("taboo")).toString();
            if (!taboo.isEmpty())
                text += QStringLiteral(" <span class=\"warn\">（%1）</span>").arg(esc(taboo).replace(u'|', QStringLiteral("；")));
            pres << text;
        }
        body += row(QStringLiteral("方剂"), pres.isEmpty() ? QStringLiteral("—") : pres.join(QStringLiteral("<br>")));
        const QStringList points = pointsOf.value(s.id);
        if (!points.isEmpty())
            body += row(QStringLiteral("针灸"), esc(points.join(QStringLiteral("、"))));
        body += row(QStringLiteral("文献"), esc(s.reference));
        body += QStringLiteral("</table>\n");
        if (!writeFile(QDir(outDir).filePath(QStringLiteral("syn/%1.html").arg(s.id)), page(s.name, depth, body), error))
            return false;
        ++report->syndromes;
    }

    // Index and help.
    QString index = QStringLiteral("<h2>证型</h2><p>");
    for (const Syndrome &s : syndromes)
        index += QStringLiteral("<a href=\"syn/%1.html\">%2</a> ").arg(s.id, esc(s.name));
    index += QStringLiteral("</p><h2>方剂</h2><p>");
    for (const Formula &f : formulas) {
        const QString n = names.value(QStringLiteral("6")).value(f.id);
        if (!n.isEmpty())
            index += QStringLiteral("<a href=\"pre/%1.html\">%2</a> ").arg(f.id, esc(n));
    }
    index += QStringLiteral("</p><h2>中药</h2><p>");
    for (auto it = herbName.cbegin(); it != herbName.cend(); ++it)
        index += QStringLiteral("<a href=\"herb/%1.html\">%2</a> ").arg(it.key(), esc(it.value()));
    index += QStringLiteral("</p>");
    if (!writeFile(QDir(outDir).filePath(QStringLiteral("index.html")), page(QStringLiteral("衡素知识库"), QString(), index), error))
        return false;
    const QString help = QStringLiteral(
        "<p>AI辨证根据本次就诊所选的病名、症状、舌象、脉象以及性别、年龄，逐一比对知识库中 %1 个证型的辨证规则，"
        "给出得分最高的至多四个候选证型及其治法、推荐方剂与注意事项。</p>"
        "<h2>如何使用</h2><ul><li>尽量选全主症与舌脉；可在主诉框直接输入“胃脘胀痛两周，嗳气，舌苔薄白，脉弦”，"
        "系统识别其中的症状名称（否定词“无、不、未、否认”后的症状不计入）。</li>"
        "<li>选定主症后，只推荐以该主症为主症的证型。</li>"
        "<li>得分仅表示与规则的符合程度，不是确诊概率；最终诊断由医师决定。</li></ul>"
        "<h2>用药安全</h2><ul><li>处方时系统按药品目录提示十八反、十九畏、毒性药的日最大量和妊娠禁忌（妇科面板“妊娠期”）。</li>"
        "<li>剂量为成人常用日量，儿童、老人与体弱者请酌减。</li></ul>"
        "<h2>知识库</h2><p>证型 %1 个，方剂 %2 首，中药 %3 味。证型出自规划教材（中医内科学、妇科学、儿科学、外科学、"
        "耳鼻咽喉科学、眼科学、骨伤科学），每个证型页注明章节。</p>")
                             .arg(report->syndromes)
                             .arg(report->formulas)
                             .arg(report->herbs);
    return writeFile(QDir(outDir).filePath(QStringLiteral("help_ai.html")), page(QStringLiteral("AI辨证说明"), QString(), help), error);
}

} // namespace

} // namespace hs::site
