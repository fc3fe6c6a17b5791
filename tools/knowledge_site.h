#pragma once

#include <QString>

namespace hs {

struct InstallSettings;

namespace site {

struct SiteReport
{
    int syndromes = 0;
    int formulas = 0;
    int herbs = 0;
};

// Writes the offline knowledge site from a knowledge folder (the *.tsv files an
// installation loads) into outDir, in the layout the program's addresses use:
// syn/ID.html, herb/ID.html, pre/ID.html, help_ai.html and index.html. Every page
// is written whole (a page is replaced only by a complete one). False with
// *error set when a file cannot be read or written.
bool WriteKnowledgeSite(const QString &knowledgeDir, const QString &outDir, SiteReport *report,
                        QString *error);

// The folder of an installation's own site: <program>/site.
QString InstallationSiteDir(const InstallSettings &settings);

// The file:// address of a site folder, ending with "/", as the site base.
QString SiteBaseOf(const QString &siteDir);

} // namespace site
} // namespace hs
