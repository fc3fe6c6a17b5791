#include "consult/core/complaint_reading.h"

#include "engine/text_recogniser.h"

#include <vector>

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
    const auto entriesOf = [this](const TAliease &a) {
        std::vector<const TAliease *> entries;
        const TAliease *standard
            = m_standard.value(QString::fromStdString(a.types + "|" + a.id), nullptr);
        if (a.types == "1" && a.stdTag != "1" && standard && !a.ids.empty() && a.ids != "0"
            && a.ids != standard->ids) {
            for (const QString &id : QString::fromStdString(a.ids).split(QLatin1Char(','))) {
                if (const TAliease *part = m_standard.value(QStringLiteral("1|") + id, nullptr))
                    entries.push_back(part);
            }
            return entries;
        }
        entries.push_back(&a);
        return entries;
    };
    ComplaintReading out;
    const auto seenIn = [](const QList<ComplaintReading::Item> &list, const SelSym &chip) {
        for (const ComplaintReading::Item &seen : list) {
            if (seen.chip.sameItem(chip))
                return true;
        }
        return false;
    };
    const auto words = [&utf8](const RecognisedTerm &term) {
        return QString::fromStdString(utf8.substr(term.begin, term.end - term.begin));
    };
    for (const RecognisedTerm &term : r.terms) {
        for (const TAliease *entry : entriesOf(*term.entry)) {
            const SelSym chip = ChipOf(*entry);
            if (!seenIn(out.items, chip))
                out.items.append({chip, words(term)});
        }
    }
    for (const RecognisedTerm &term : r.negated) {
        for (const TAliease *entry : entriesOf(*term.entry)) {
            const SelSym chip = ChipOf(*entry);
            if (!seenIn(out.items, chip) && !seenIn(out.denied, chip))
                out.denied.append({chip, words(term)});
        }
    }
    for (const UnplacedText &u : r.unplaced)
        out.unplaced << QString::fromStdString(u.text);
    return out;
}

SelSym ComplaintReader::ChipOf(const TAliease &a) const
{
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
    return chip;
}

} // namespace hs::consult
