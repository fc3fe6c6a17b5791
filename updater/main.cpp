#include "data/db/install_settings.h"
#include "data/text/clock.h"
#include "updater/dialog_message_sink.h"
#include "updater/form1.h"
#include "updater/process_finder.h"
#include "updater/process_launcher.h"
#include "updater/update_messages.h"
#include "updater/updater.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTranslator>

#include <cstdio>
#include <cstring>

namespace {

// Hidden option for documentation: the window in the middle of a download.
int saveScreenshot(hs::TForm1 &form, const QString &path)
{
    form.pb->setRange(0, 1000);
    form.pb->setValue(420);
    form.btn1->setEnabled(false);
    form.show();
    QCoreApplication::processEvents();
    return form.grab().save(path, "PNG") ? 0 : 1;
}

const char kUsage[] = "usage: renova\n"
                      "\n"
                      "The updater of hengsu. Started from the program folder (by hengsu when the\n"
                      "server announces a newer version), it fetches the signed release from the\n"
                      "site's upt/ folder, checks it, replaces hengsu and db/loc.db, stamps\n"
                      "db/set.ini and starts hengsu again. It takes no arguments; its settings\n"
                      "come from db/hengsu.conf ([site] base, [update] publicKey).\n";

} // namespace

int main(int argc, char *argv[])
{
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("renova"));
    // Qt's own texts (dialog buttons, context menus) in Chinese, from Debian's translations.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);
    const QStringList args = QCoreApplication::arguments();

    const QString programDir = QCoreApplication::applicationDirPath();
    const hs::InstallSettings settings = hs::InstallSettings::load(programDir);
    hs::DialogMessageSink messages;
    hs::ProcProcessFinder finder;
    hs::DetachedProcessLauncher launcher;
    hs::SystemClock clock;
    hs::Updater updater({ programDir, settings.siteBase, settings.updatePublicKey },
        { messages, finder, launcher, clock });
    hs::TForm1 form(updater);
    messages.setWindow(&form);

    const qsizetype shot = args.indexOf(QStringLiteral("--screenshot"));
    if (shot > 0 && shot + 1 < args.size())
        return saveScreenshot(form, args.at(shot + 1));

    // One updater per installation: a second would pull the first one's
    // download away under it.
    if (!updater.claimInstallation()) {
        messages.showMessage(hs::renova::updaterRunning(), hs::MessageSink::Kind::Standard);
        return 0;
    }
    // A run cut short (power loss, killed) is finished or undone first, so the
    // folder holds one whole version before anything else happens.
    updater.recoverAtStart();
    form.show();
    return app.exec();
}
