#include "updater/install_journal.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace hs {

QByteArray InstallJournal::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("step"),
        step == Step::Committed ? QStringLiteral("committed") : QStringLiteral("swapping"));
    o.insert(QStringLiteral("version"), version);
    o.insert(QStringLiteral("build"), QString::fromLatin1(build));
    o.insert(QStringLiteral("hadProgram"), hadProgram);
    o.insert(QStringLiteral("hadDatabase"), hadDatabase);
    if (keptInStaging)
        o.insert(QStringLiteral("kept"), QStringLiteral("staging"));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<InstallJournal> InstallJournal::parse(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QString step = o.value(QStringLiteral("step")).toString();
    if (step != QLatin1String("swapping") && step != QLatin1String("committed"))
        return std::nullopt;
    const QJsonValue hadProgram = o.value(QStringLiteral("hadProgram"));
    const QJsonValue hadDatabase = o.value(QStringLiteral("hadDatabase"));
    if (!hadProgram.isBool() || !hadDatabase.isBool())
        return std::nullopt;
    InstallJournal j;
    j.step = step == QLatin1String("committed") ? Step::Committed : Step::Swapping;
    j.version = o.value(QStringLiteral("version")).toString();
    j.build = o.value(QStringLiteral("build")).toString().toLatin1();
    j.hadProgram = hadProgram.toBool();
    j.hadDatabase = hadDatabase.toBool();
    j.keptInStaging = o.value(QStringLiteral("kept")).toString() == QLatin1String("staging");
    return j;
}

} // namespace hs
