#pragma once

#include <QHash>
#include <QString>

namespace hs {

// Pinyin initials of a new catalogue name as people type them: the words the
// knowledge already reads (人参 RS, 白术 BZ, 萆薢 BX) give their stored initials, by
// the longest known word at each position; every other character takes the
// program's code-page initial (GetHZPY, empty when it has none), and characters up
// to code 128 stay as they are. 人参片 with 人参 known gives RSP.
class NameInitials
{
public:
    // Learns a word and its stored initials; kept only when the word is made of
    // Chinese characters and the initials have one upper-case letter for each.
    // Returns whether it was kept. A word learnt twice keeps its first reading.
    bool addWord(const QString &word, const QString &initials);

    QString initials(const QString &name) const;

    qsizetype wordCount() const { return m_words.size(); }

private:
    QHash<QString, QString> m_words;
    qsizetype m_longest = 0;
};

} // namespace hs
