#include "data/schema/schema_script.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace hs {

QList<SchemaStep> schemaSteps(const QString &backend, const QString &layout)
{
    static const QRegularExpression fileName(QStringLiteral("^([0-9]{3})_[a-z0-9_]+\\.sql$"));
    QList<SchemaStep> steps;
    const QDir dir(QStringLiteral(":/hs_schema/%1/%2").arg(backend, layout));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &f : files) {
        const auto m = fileName.match(f);
        if (!m.hasMatch())
            continue;
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        steps.append({ m.captured(1).toInt(), f, QString::fromUtf8(file.readAll()) });
    }
    std::sort(steps.begin(), steps.end(),
        [](const SchemaStep &a, const SchemaStep &b) { return a.version < b.version; });
    return steps;
}

int latestSchemaVersion(const QString &backend, const QString &layout)
{
    const QList<SchemaStep> steps = schemaSteps(backend, layout);
    return steps.isEmpty() ? 0 : steps.last().version;
}

QStringList splitSqlScript(const QString &script)
{
    QStringList statements;
    QString current;
    QChar quote; // '\'' or '"' while inside quoted text
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (!quote.isNull()) {
            current.append(c);
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < script.size()
            && script.at(i + 1) == QLatin1Char('-')) {
            while (i < script.size() && script.at(i) != QLatin1Char('\n'))
                ++i;
            current.append(QLatin1Char('\n'));
            continue;
        }
        if (c == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty())
                statements.append(current.trimmed());
            current.clear();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        if (c == QLatin1Char('$')) {
            // A dollar-quoted body ($$ ... $$ or $tag$ ... $tag$) is copied whole.
            static const QRegularExpression tag(QStringLiteral("\\$[A-Za-z_]*\\$"));
            const QRegularExpressionMatch m = tag.match(script, i, QRegularExpression::NormalMatch,
                QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                const qsizetype end = script.indexOf(m.captured(), i + m.capturedLength());
                const qsizetype stop = end < 0 ? script.size() : end + m.capturedLength();
                current.append(script.mid(i, stop - i));
                i = stop - 1;
                continue;
            }
        }
        current.append(c);
    }
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

} // namespace hs
