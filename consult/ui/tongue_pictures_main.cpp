// hengsu-tongue: draws a schematic picture for every tongue option of an
// installation that expects one (image/tongue/<name>.jpg below the program
// folder), from the option's own name: body colour, coating, cracks, tooth
// marks, spots. Existing pictures are kept unless --replace is given.
//   hengsu-tongue [--dir PROGRAM_DIR] [--replace]

#include "consult/core/symptom_options.h"
#include "consult/ui/tongue_painter.h"
#include "data/db/dmserver.h"
#include "data/db/install_settings.h"
#include "data/db/message_sink.h"
#include "data/text/cipher.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

namespace {

class StderrSink : public hs::MessageSink
{
public:
    void showMessage(const QString &text, Kind) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Draws the schematic tongue pictures of an installation's tongue options."));
    p.addHelpOption();
    p.addOption({QStringLiteral("dir"), QStringLiteral("Program folder (default: beside this program)."),
        QStringLiteral("DIR"), QCoreApplication::applicationDirPath()});
    p.addOption({QStringLiteral("replace"), QStringLiteral("Draw pictures that exist already again.")});
    p.process(app);
    const QString dir = p.value(QStringLiteral("dir"));

    QString error;
    const hs::InstallSettings settings = hs::InstallSettings::load(dir, &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "hengsu-tongue: %s\n", qPrintable(error));
        return 1;
    }
    StderrSink sink;
    hs::TDMServer db(settings, &sink);
    if (!db.hasLocalFile()) {
        std::fprintf(stderr, "hengsu-tongue: %s/db/loc.db is missing\n", qPrintable(dir));
        return 1;
    }
    const hs::Cipher cipher(settings.keyText);
    const hs::consult::OptionRows rows = hs::consult::LoadTonguePictureOptions(db, cipher);
    if (!rows.ok) {
        std::fprintf(stderr, "hengsu-tongue: the tongue options could not be read\n");
        return 1;
    }
    QStringList names;
    for (const hs::consult::OptionRow &r : rows.rows)
        names << r.name;
    const hs::consult::TonguePictureRun run
        = hs::consult::WriteTonguePictures(dir, names, p.isSet(QStringLiteral("replace")));
    for (const QString &f : run.failed)
        std::fprintf(stderr, "hengsu-tongue: %s\n", qPrintable(f));
    std::printf("舌象图片：%lld 个选项，新绘 %lld 张，失败 %lld 张\n",
        static_cast<long long>(names.size()), static_cast<long long>(run.written.size()),
        static_cast<long long>(run.failed.size()));
    if (rows.undecipherable > 0)
        std::fprintf(stderr, "hengsu-tongue: %d option names could not be deciphered\n", rows.undecipherable);
    return run.failed.isEmpty() ? 0 : 1;
}
