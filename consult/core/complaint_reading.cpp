#include "consult/core/complaint_reading.h"

#include "engine/text_recogniser.h"

namespace hs::consult {

ComplaintReader::ComplaintReader() = default;
ComplaintReader::~ComplaintReader() = default;

ComplaintReading ComplaintReader::Read(const TAlieaseList &aliases, const QString &text)
{
    if (!m_recogniser || m_list != &aliases || m_size != aliases.size()) {
        m_recogniser = std::make_unique<TextRecogniser>(aliases);
        m_list = &aliases;
        m_size = aliases.size();
        m_standard.clear();
        for (const TAliease &a : aliases) {
            const QString key = QString::fromStdString(a.types + "|" + a.id);
            if (a.stdTag == "1" && !a.name.empty() && !m_standard.contains(key))
                m_standard.insert(key, &a);
        }
    }
    const std::string utf8 = text.toStdString();
    const Recognition r = m_recogniser->recognise(utf8);
    // A wording that stands for several entries ("头身疼痛": 头痛 and 身痛) is a
    // synonym row whose ids differ from its standard entry's: one chip per entry.
    std::vector<std::pair<const TAliease *, const RecognisedTerm *>> found;
    for (const RecognisedTerm &term : r.terms) {
        const TAliease &a = *term.entry;
        const TAliease *standard
            = m_standard.value(QString::fromStdString(a.types + "|" + a.id), nullptr);
        if (a.types == "1" && a.stdTag != "1" && standard && !a.ids.empty() && a.ids != "0"
            && a.ids != standard->ids) {
            for (const QString &id : QString::fromStdString(a.ids).split(QLatin1Char(','))) {
                if (const TAliease *part = m_standard.value(QStringLiteral("1|") + id, nullptr))
                    found.emplace_back(part, &term);
            }
            continue;
        }
        found.emplace_back(&a, &term);
    }
    ComplaintReading out;
    for (const auto &[entry, term] : found) {
        const TAliease &a = *entry;
        SelSym chip;
        chip.id = QString::fromStdString(a.id);
        if (a.types == "8") {
            chip.classId = QStringLiteral("9");
            chip.gender = QStringLiteral("3");
        } else {
            chip.classId = a.classId == "5" || a.classId == "6" || a.classId == "8"
                ? QString::fromStdString(a.classId)
                : QStringLiteral("0");
            chip.ids = QString::fromStdString(a.ids);
            chip.mutex = QString::fromStdString(a.mutex);
            chip.childTag = QString::fromStdString(a.childTag);
            chip.gender = QString::fromStdString(a.gender);
        }
        // The chip carries the standard name of its id, the found words otherwise.
        const TAliease *standard
            = m_standard.value(QString::fromStdString(a.types + "|" + a.id), nullptr);
        chip.name = QString::fromStdString(standard ? standard->name : a.name);
        bool twice = false;
        for (const ComplaintReading::Item &seen : out.items)
            twice = twice || seen.chip.sameItem(chip);
        if (twice)
            continue;
        out.items.append({chip, QString::fromStdString(utf8.substr(term->begin, term->end - term->begin))});
    }
    for (const UnplacedText &u : r.unplaced)
        out.unplaced << QString::fromStdString(u.text);
    return out;
}

} // namespace hs::consult
