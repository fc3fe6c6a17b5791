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
        m_standardNames.clear();
        for (const TAliease &a : aliases) {
            const QString key = QString::fromStdString(a.types + "|" + a.id);
            if (a.stdTag == "1" && !a.name.empty() && !m_standardNames.contains(key))
                m_standardNames.insert(key, QString::fromStdString(a.name));
        }
    }
    const std::string utf8 = text.toStdString();
    const Recognition r = m_recogniser->recognise(utf8);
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
        const SelSym chip = ChipOf(*term.entry);
        if (!seenIn(out.items, chip))
            out.items.append({chip, words(term)});
    }
    for (const RecognisedTerm &term : r.negated) {
        const SelSym chip = ChipOf(*term.entry);
        if (!seenIn(out.items, chip) && !seenIn(out.denied, chip))
            out.denied.append({chip, words(term)});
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
    chip.name = m_standardNames.value(QString::fromStdString(a.types + "|" + a.id),
        QString::fromStdString(a.name));
    return chip;
}

} // namespace hs::consult
