#pragma once

#include "data/db/install_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hs {

// The template clinic: the knowledge files hold its catalogue, and every new
// clinic copies its own from it.
inline constexpr int kTemplateShopId = 1;

struct KnowledgeImportOptions
{
    QString dir; // folder of <place>.<table>.tsv files
    // Places to fill; "tcm" takes only the template clinic's rows (shop 1,
    // its herb_shop and ope_shop catalogue).
    QStringList places = { QStringLiteral("ai_tcm"), QStringLiteral("loc"), QStringLiteral("tcm") };
};

struct KnowledgeTableImport
{
    QString place;
    QString table;
    QString file;
    int rows = 0;
};

struct KnowledgeImportResult
{
    bool ok = false;
    QString error;
    QList<KnowledgeTableImport> tables;
    QStringList notes; // skipped files, a key check stored for the first time, ...

    int totalRows() const;
};

// Fills the knowledge tables of an installation from the files of a folder:
// for each place, in one transaction, the rows of every table that has a file
// are replaced by the file's rows. Cipher columns are ciphered with the
// installation's key. A settings key that does not match the one the clinic
// data were written with is refused before anything is written.
// ai_tcm.pre.tsv also fills the local file's pre unless loc.pre.tsv exists.
KnowledgeImportResult importKnowledge(
    const InstallSettings &settings, const KnowledgeImportOptions &options);

// Where the knowledge folder is when none is named: beside the program, else
// below the source folder named by HENGSU_SOURCE_DIR; empty when neither has one.
QString defaultKnowledgeDir();

// True for the columns that hold cipher text (place "loc", "ai_tcm" or "tcm").
bool isCipherColumn(const QString &place, const QString &table, const QString &column);

} // namespace hs
