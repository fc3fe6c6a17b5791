#include "data/text/name_initials.h"

#include "data/text/pinyin.h"

namespace hs {

namespace {

bool isHan(QChar c)
{
    return c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF;
}

} // namespace

bool NameInitials::addWord(const QString &word, const QString &initials)
{
    if (word.size() < 2 || word.size() != initials.size() || m_words.contains(word))
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar l = initials.at(i);
        if (!isHan(word.at(i)) || l < u'A' || l > u'Z')
            return false;
    }
    m_words.insert(word, initials);
    m_longest = std::max(m_longest, word.size());
    return true;
}

QString NameInitials::initials(const QString &name) const
{
    QString out;
    qsizetype i = 0;
    while (i < name.size()) {
        bool matched = false;
        for (qsizetype n = std::min(m_longest, name.size() - i); n >= 2; --n) {
            const auto it = m_words.constFind(name.mid(i, n));
            if (it != m_words.constEnd()) {
                out += *it;
                i += n;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        const QChar c = name.at(i);
        out += c.unicode() <= 128 ? QString(c) : GetHZPY(c, QString());
        ++i;
    }
    return out;
}

} // namespace hs
