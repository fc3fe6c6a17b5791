#include "rx/print/print_screens.h"

#include "app/core/app_env.h"
#include "rx/print/print_output.h"
#include "rx/print/print_rp_frm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace hs {

namespace {

void settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

PrintSheet herbal(PrintSheet s, int count)
{
    static const char *const herbs[] = { "麻黄", "桂枝", "杏仁", "炙甘草", "生姜", "大枣", "葛根",
        "白芍", "柴胡", "黄芩", "半夏", "党参", "当归", "川芎", "熟地黄", "茯苓", "白术", "陈皮",
        "枳实", "厚朴", "石膏", "知母", "黄连", "栀子", "连翘", "金银花", "薄荷", "荆芥", "防风",
        "桔梗", "牛蒡子", "芦根" };
    s.title = QStringLiteral("处方");
    for (int i = 0; i < count; ++i) {
        s.items.append(HerbalSheetItem(
            QString::fromUtf8(herbs[i]), QString::number(6 + (i * 3) % 10), QStringLiteral("g")));
    }
    s.usage = { HerbalSheetUsage(QStringLiteral("7"), QStringLiteral("水煎服"),
        QStringLiteral("每日一剂，分两次"), QStringLiteral("饭后温服"), QStringLiteral("代煎")) };
    s.fee = count > 10 ? QStringLiteral("236") : QStringLiteral("86");
    return s;
}

PrintSheet patent(PrintSheet s)
{
    s.title = QStringLiteral("处方");
    s.items = PatentSheetItems(QStringLiteral("1"), QStringLiteral("银翘解毒丸"),
                  QStringLiteral("2"), QStringLiteral("盒"), QStringLiteral("6"),
                  QStringLiteral("g"), QStringLiteral("口服"), QStringLiteral("每日三次"))
        + PatentSheetItems(QStringLiteral("2"), QStringLiteral("板蓝根颗粒"), QStringLiteral("1"),
            QStringLiteral("袋"), QStringLiteral("10"), QStringLiteral("g"), QStringLiteral("口服"),
            QStringLiteral("每日两次"));
    s.fee = QStringLiteral("33");
    return s;
}

PrintSheet treatment(PrintSheet s)
{
    s.title = QStringLiteral("针灸单");
    s.items = { { QStringLiteral("风池"), QStringLiteral("1"), QStringLiteral("次") },
        { QStringLiteral("大椎"), QStringLiteral("1"), QStringLiteral("次") },
        { QStringLiteral("合谷"), QStringLiteral("2"), QStringLiteral("次") },
        { QStringLiteral("拔罐"), QStringLiteral("1"), QStringLiteral("次") } };
    s.usage = TreatmentSheetUsage(QStringLiteral(
        "风池、大椎平补平泻，得气后留针30分钟；合谷用泻法；背部膀胱经走罐后留罐10分钟，隔日一次"));
    s.fee = QStringLiteral("120");
    return s;
}

} // namespace

bool SavePrintPreviewScreens(
    const QString &dir, const AppEnv &env, QWidget *owner, const QStringList &who)
{
    PrintSheet base;
    base.clinicName = who.value(0);
    base.outpatNum = who.value(1);
    base.visitDate = VisitDateOfNumber(base.outpatNum);
    base.patName = who.value(2);
    base.gender = who.value(3);
    base.age = who.value(4);
    base.tel = who.value(5);
    base.doctor = who.value(6);
    base.diagnosis = QStringLiteral("感冒病，风寒束表证");
    PrintDialogEnv pe;
    pe.programDir = env.programDir;
    pe.dbDir = env.dbDir();
    pe.clock = env.clock;
    const struct
    {
        const char *file;
        PrintSheet sheet;
    } shots[] = {
        { "rx_print_herbal.png", herbal(base, 7) },
        { "rx_print_patent.png", patent(base) },
        { "rx_print_treatment.png", treatment(base) },
        { "rx_print_herbal32.png", herbal(base, 32) },
    };
    bool ok = true;
    TPrintRPFrm *dialog = nullptr;
    for (const auto &shot : shots) {
        dialog = ShowPrintRPFrm(shot.sheet, pe, owner);
        settle();
        const QString path = QDir(dir).filePath(QString::fromUtf8(shot.file));
        const bool saved = dialog->grab().save(path, "PNG");
        std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
        ok &= saved;
    }
    if (dialog) {
        // The whole long sheet, both pages with their footers, as the saved picture draws it.
        const QString path = QDir(dir).filePath(QStringLiteral("rx_print_herbal32_sheet.png"));
        const bool saved = StackSheetPages(RenderSheetPages(dialog->sheet(), dialog->paper(), 96))
                               .save(path, "PNG");
        std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
        ok &= saved;
        dialog->hide();
    }
    return ok;
}

} // namespace hs
