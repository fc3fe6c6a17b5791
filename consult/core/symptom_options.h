#pragma once

#include <QList>
#include <QString>

namespace hs {
class Cipher;
class TDMServer;
}

namespace hs::consult {

// One row of an option panel: a group title (symId 0) or an option.
struct OptionRow
{
    bool isTitle = false;
    QString title;   // a title row's text
    QString symId;   // an option's id
    QString name;    // deciphered name2
    QString gender;
    QString mutex;
    QString childTag;
    QString tongTag; // "1": a tongue option with a reference picture
    QString classId; // the consultation category it goes to
};

struct OptionRows
{
    bool ok = false; // false: the query failed (the data module has told the user)
    QList<OptionRow> rows;
    int undecipherable = 0; // options left out because their name would not decipher
};

// GetSymptom: up to 150 rows of symptom_option of one category, by aid.
OptionRows LoadCategoryOptions(TDMServer &db, const Cipher &cipher, const QString &className);
// GetSymptomHint: up to 100 follow-up rows of symptom_option_sub of symptom fid.
OptionRows LoadFollowUps(TDMServer &db, const Cipher &cipher, const QString &fid);
// GetSymHint: up to 8 related symptoms of symptom fid (rows with tag 1), options only.
OptionRows LoadHintRow(TDMServer &db, const Cipher &cipher, const QString &fid);
// Every tongue option that expects a picture (classId 5, tongTag 1) of both
// tables, names deciphered, each name once.
OptionRows LoadTonguePictureOptions(TDMServer &db, const Cipher &cipher);

} // namespace hs::consult
