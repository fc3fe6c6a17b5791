#include "data/text/pinyin.h"

#include "data/text/gbk.h"

#include <array>
#include <memory>

namespace hs {

namespace {

// GB2312 level 1 is ordered by pinyin, so one range of codes per initial.
struct Range
{
    char letter;
    int from;
    int to;
};

constexpr Range kRanges[] = {
    { 'A', 0xB0A1, 0xB0C4 },
    { 'B', 0xB0C5, 0xB2C0 },
    { 'C', 0xB2C1, 0xB4ED },
    { 'D', 0xB4EE, 0xB6E9 },
    { 'E', 0xB6EA, 0xB7A1 },
    { 'F', 0xB7A2, 0xB8C0 },
    { 'G', 0xB8C1, 0xB9FD },
    { 'H', 0xB9FE, 0xBBF6 },
    { 'J', 0xBBF7, 0xBFA5 },
    { 'K', 0xBFA6, 0xC0AB },
    { 'L', 0xC0AC, 0xC2E7 },
    { 'M', 0xC2E8, 0xC4C2 },
    { 'N', 0xC4C3, 0xC5B5 },
    { 'O', 0xC5B6, 0xC5BD },
    { 'P', 0xC5BE, 0xC6D9 },
    { 'Q', 0xC6DA, 0xC8BA },
    { 'R', 0xC8BB, 0xC8F5 },
    { 'S', 0xC8F6, 0xCBF9 },
    { 'T', 0xCBFA, 0xCDD9 },
    { 'W', 0xCDDA, 0xCEF3 },
    { 'X', 0xCEF4, 0xD1B8 },
    { 'Y', 0xD1B9, 0xD4D0 },
    { 'Z', 0xD4D1, 0xD7F9 },
};

struct RawRow
{
    char letter;
    const char16_t *chars;
};

constexpr RawRow kSecondTable[] = {
#include "data/text/pinyin_table2.inc"
};
static_assert(std::size(kSecondTable) == 23);

// Initial of every BMP character (0 = none), built once from both tables so a
// lookup needs no code page conversion.
class InitialMap
{
public:
    InitialMap()
    {
        m_letter.fill(0);
        for (const Range &r : kRanges) {
            for (int code = r.from; code <= r.to; ++code) {
                // Only real GB2312 codes (both bytes A1..FE); the GBK
                // extension codes that fall between them are rare characters
                // unrelated to the pinyin order, so they go to the second table.
                if ((code & 0xFF) < 0xA1 || (code & 0xFF) > 0xFE)
                    continue;
                const char bytes[]
                    = { static_cast<char>(code >> 8), static_cast<char>(code & 0xFF) };
                const QString ch = fromGbk(QByteArray(bytes, 2));
                if (ch.size() == 1 && ch.at(0) != QChar::ReplacementCharacter)
                    m_letter[ch.at(0).unicode()] = r.letter;
            }
        }
        // The first row that lists a character wins.
        for (const RawRow &row : kSecondTable) {
            for (const char16_t *p = row.chars; *p; ++p) {
                if (m_letter[*p] == 0)
                    m_letter[*p] = row.letter;
            }
        }
    }

    char letter(char16_t c) const { return m_letter[c]; }

private:
    std::array<char, 0x10000> m_letter;
};

const InitialMap &initials()
{
    static const auto map = std::make_unique<InitialMap>();
    return *map;
}

} // namespace

std::span<const PinyinRow> pinyinSecondTable()
{
    static const auto rows = [] {
        std::array<PinyinRow, std::size(kSecondTable)> out {};
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = { kSecondTable[i].letter, QStringView(kSecondTable[i].chars) };
        return out;
    }();
    return rows;
}

QString GetHZPY(QChar ch, const QString &defaultText)
{
    const char letter = initials().letter(ch.unicode());
    return letter ? QString(QLatin1Char(letter)) : defaultText;
}

QString GetHZPYStr(const QString &text, const QString &defaultText)
{
    const InitialMap &map = initials();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.unicode() <= 128) {
            out.append(ch);
            continue;
        }
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i; // outside GBK: one character, one default
            out.append(defaultText);
            continue;
        }
        const char letter = ch.isSurrogate() ? 0 : map.letter(ch.unicode());
        if (letter)
            out.append(QLatin1Char(letter));
        else
            out.append(defaultText);
    }
    return out;
}

} // namespace hs
