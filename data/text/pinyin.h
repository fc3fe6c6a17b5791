#pragma once

#include <QString>
#include <QStringView>

#include <span>

namespace hs {

// Pinyin initials: every character above code 128 becomes its upper-case
// initial (or defaultText when neither table knows it); others stay as they are.
QString GetHZPYStr(const QString &text, const QString &defaultText);
QString GetHZPY(QChar ch, const QString &defaultText);

// The second table: characters outside the GB2312 level-1 ranges, one row per
// initial in the order A B C D E F G H J K L M N O P Q R S T W X Y Z.
struct PinyinRow
{
    char letter;
    QStringView chars;
};
std::span<const PinyinRow> pinyinSecondTable();

} // namespace hs
