#include "data/db/set_ini.h"
#include "data/text/clock.h"
#include "rx/print/print_output.h"
#include "rx/print/print_rp_frm.h"
#include "tests/support/recording_sink.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace hs;

namespace {

const QStringList kHerbs { "麻黄", "桂枝", "杏仁", "甘草", "生姜", "大枣", "葛根", "白芍", "柴胡",
    "黄芩", "半夏", "人参", "当归", "川芎", "熟地", "茯苓", "白术", "陈皮", "枳实", "厚朴", "大黄",
    "芒硝", "石膏", "知母", "黄连", "黄柏", "栀子", "连翘", "金银花", "薄荷", "荆芥", "防风" };

PrintSheet herbalSheet(int herbs)
{
    PrintSheet s;
    s.clinicName = QStringLiteral("衡素中医诊所");
    s.title = QStringLiteral("处方");
    s.outpatNum = QStringLiteral("240305_00012140709");
    s.visitDate = VisitDateOfNumber(s.outpatNum);
    s.patName = QStringLiteral("王阿姨");
    s.gender = QStringLiteral("女");
    s.age = QStringLiteral("56");
    s.tel = QStringLiteral("13812345678");
    s.diagnosis = QStringLiteral("感冒病，风寒束表证");
    for (int i = 0; i < herbs; ++i)
        s.items.append(
            HerbalSheetItem(kHerbs.at(i), QString::number(6 + i % 5), QStringLiteral("g")));
    s.usage = { HerbalSheetUsage(QStringLiteral("7"), QStringLiteral("水煎服"),
        QStringLiteral("每日一剂，分两次"), QStringLiteral("饭后"), QStringLiteral("代煎")) };
    s.fee = QStringLiteral("86");
    s.doctor = QStringLiteral("李医生");
    s.printedAt = QDateTime(QDate(2025, 6, 1), QTime(9, 30, 0));
    return s;
}

// The text of a PDF as poppler lays it out; pages are separated by form feeds.
QStringList pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    // Read exactly, never normalised: what a search in the PDF finds.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The herbs as they stand in a printed line, blanks squeezed.
QString squeezed(const QString &text)
{
    return text.simplified();
}

} // namespace

class PrintTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
            "pdftotext (poppler-utils, scripts/deps.sh) is needed");
    }

    void sevenHerbsPrintThreeToARowOnOnePage()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("out/rx.pdf"));
        QString why;
        QVERIFY2(ExportSheetPdf(herbalSheet(7), SheetPaper::A5, pdf, &why), qPrintable(why));
        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        const QString text = pages.first();
        for (const char *expected : { "衡素中医诊所", "处方", "ID：240305_00012140709",
                 "日期：2024-03-05", "姓名：王阿姨", "中医辨证/诊断：感冒病，风寒束表证", "PR",
                 "7剂， 水煎服，每日一剂，分两次，饭后，代煎", "（以下为空白）", "金额：￥86",
                 "医生：李医生", "打印时间：2025-06-01 09:30:00" })
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        QStringList rows;
        for (const QString &line : text.split(u'\n')) {
            if (line.contains(QStringLiteral("g")) && !line.contains(QStringLiteral("：")))
                rows.append(squeezed(line));
        }
        QCOMPARE(rows,
            (QStringList { QStringLiteral("麻黄 6g 桂枝 7g 杏仁 8g"),
                QStringLiteral("甘草 9g 生姜 10g 大枣 6g"), QStringLiteral("葛根 7g") }));
    }

    void aLongPrescriptionContinuesOnASecondPage()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("rx32.pdf"));
        // Every herb and a long list of instructions: more than one A5 page.
        PrintSheet sheet = herbalSheet(32);
        for (int i = 0; i < 14; ++i)
            sheet.usage << QStringLiteral("服药期间忌食生冷、油腻、辛辣之品，避风寒，注意休息");
        QString why;
        QVERIFY2(ExportSheetPdf(sheet, SheetPaper::A5, pdf, &why), qPrintable(why));
        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages[1].contains(QStringLiteral("处方（续）")));
        QVERIFY(pages[1].contains(QStringLiteral("姓名：王阿姨")));
        QVERIFY(!pages[0].contains(QStringLiteral("金额")));
        QVERIFY(pages[1].contains(QStringLiteral("金额：￥86")));
        QVERIFY(pages.join(QString()).contains(QStringLiteral("7剂， 水煎服")));
        // Every herb is there once, none lost at the page break.
        const QString all = pages.join(QString());
        for (const QString &herb : kHerbs)
            QVERIFY2(all.count(herb) == 1, qPrintable(herb));
        // On A4 the same prescription fits one page.
        QVERIFY(ExportSheetPdf(herbalSheet(32), SheetPaper::A4, pdf, &why));
        QCOMPARE(pdfPages(pdf).size(), 1);
    }

    // Every character of the sheet comes back as itself: no radical look-alikes
    // (⽢ for 甘, ⻩ for 黄), so the PDF can be searched for what it says.
    void pdfTextIsTheSheetsOwnCharacters()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("rx.pdf"));
        PrintSheet s = herbalSheet(32);
        s.clinicName = QStringLiteral("衡素示范中医馆");
        QString why;
        QVERIFY2(ExportSheetPdf(s, SheetPaper::A4, pdf, &why), qPrintable(why));
        const QString text = pdfPages(pdf).join(QString());
        for (const QString &herb : kHerbs)
            QVERIFY2(text.contains(herb), qPrintable(herb + QStringLiteral(" in ") + text));
        QVERIFY(text.contains(QStringLiteral("衡素示范中医馆")));
        for (const QChar c : text)
            QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(QString(c)));
    }

    // The pharmacy reads the decoction notes on the sheet beside the dose.
    void decoctionNotesArePrinted()
    {
        PrintSheet s = herbalSheet(0);
        s.items = { HerbalSheetItem(QStringLiteral("薄荷"), QStringLiteral("6"), QStringLiteral("g"),
                        QStringLiteral("后下")),
            HerbalSheetItem(QStringLiteral("人参"), QStringLiteral("9"), QStringLiteral("g"),
                QStringLiteral("另煎")),
            HerbalSheetItem(QStringLiteral("五灵脂"), QStringLiteral("10"), QStringLiteral("g"),
                QStringLiteral("包煎")),
            HerbalSheetItem(QStringLiteral("甘草"), QStringLiteral("6"), QStringLiteral("g")) };
        QTemporaryDir dir;
        QString why;
        QVERIFY(ExportSheetPdf(s, SheetPaper::A5, dir.filePath(QStringLiteral("n.pdf")), &why));
        const QString text = squeezed(pdfPages(dir.filePath(QStringLiteral("n.pdf"))).value(0));
        for (const char *expected : { "薄荷 6g（后下）", "人参 9g（另煎）", "五灵脂 10g（包煎）", "甘草 6g" })
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
    }

    // A patent row prints what the doctor filled in, nothing for the rest.
    void patentUsagePrintsOnlyWhatIsFilled_data()
    {
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("often");
        QTest::addColumn<QStringList>("rows");
        const QString name = QStringLiteral("1、银翘解毒片 2盒");
        QTest::newRow("all") << "4" << "口服" << "每日三次"
                             << QStringList { name, QStringLiteral("用法： 4 片，口服(每日三次)") };
        QTest::newRow("no frequency") << "4" << "口服" << ""
                                      << QStringList { name, QStringLiteral("用法： 4 片，口服") };
        QTest::newRow("dose only") << "4" << "" << ""
                                   << QStringList { name, QStringLiteral("用法： 4 片") };
        QTest::newRow("frequency only") << "" << "" << "每日两次"
                                        << QStringList { name, QStringLiteral("用法： (每日两次)") };
        QTest::newRow("nothing") << "" << "" << "" << QStringList { name };
    }

    void patentUsagePrintsOnlyWhatIsFilled()
    {
        QFETCH(QString, dose);
        QFETCH(QString, way);
        QFETCH(QString, often);
        QFETCH(QStringList, rows);
        PrintSheet s = herbalSheet(0);
        s.usage.clear();
        s.items = PatentSheetItems(QStringLiteral("1"), QStringLiteral("银翘解毒片"), QStringLiteral("2"),
            QStringLiteral("盒"), dose, QStringLiteral("片"), way, often);
        QTemporaryDir dir;
        QString why;
        QVERIFY(ExportSheetPdf(s, SheetPaper::A5, dir.filePath(QStringLiteral("p.pdf")), &why));
        QStringList printed;
        for (const QString &line : pdfPages(dir.filePath(QStringLiteral("p.pdf"))).value(0).split(u'\n')) {
            if (line.contains(QStringLiteral("用法")) || line.contains(QStringLiteral("、")))
                printed.append(squeezed(line));
        }
        QCOMPARE(printed, rows);
        QVERIFY(!printed.join(QString()).contains(QStringLiteral("()")));
    }

    void patentRowsAndLongMethodsKeepTheirOwnRows()
    {
        QCOMPARE(TreatmentSheetUsage(QString(30, u'针')), QStringList { QString(30, u'针') });
        const QStringList cut = TreatmentSheetUsage(QString(31, u'针'));
        QCOMPARE(cut.size(), 2);
        QCOMPARE(cut[0], QStringLiteral("【操作方法】：") + QString(23, u'针'));
        QCOMPARE(cut[1], QString(8, u'针'));

        PrintSheet s = herbalSheet(0);
        s.items = PatentSheetItems(QStringLiteral("1"), QStringLiteral("银翘解毒丸"),
                      QStringLiteral("2"), QStringLiteral("盒"), QStringLiteral("6"),
                      QStringLiteral("g"), QStringLiteral("口服"), QStringLiteral("每日三次"))
            + PatentSheetItems(QStringLiteral("2"), QStringLiteral("板蓝根颗粒"),
                QStringLiteral("1"), QStringLiteral("袋"), QStringLiteral("10"),
                QStringLiteral("g"), QStringLiteral("口服"), QStringLiteral("每日两次"));
        s.usage.clear();
        QTemporaryDir dir;
        QString why;
        QVERIFY(ExportSheetPdf(s, SheetPaper::A5, dir.filePath(QStringLiteral("cf.pdf")), &why));
        QStringList rows;
        for (const QString &line :
            pdfPages(dir.filePath(QStringLiteral("cf.pdf"))).value(0).split(u'\n')) {
            if (line.contains(QStringLiteral("用法")) || line.contains(QStringLiteral("、")))
                rows.append(squeezed(line));
        }
        QCOMPARE(rows,
            (QStringList { QStringLiteral("1、银翘解毒丸 2盒"),
                QStringLiteral("用法： 6 g，口服(每日三次)"), QStringLiteral("2、板蓝根颗粒 1袋"),
                QStringLiteral("用法： 10 g，口服(每日两次)") }));
    }

    void theDialogPrintsExportsAndSavesARealPicture()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("db"));
        const SetIni ini(dir.filePath(QStringLiteral("db")));
        QFile(ini.path()).open(QIODevice::WriteOnly);
        test::RecordingSink sink;
        FixedClock clock(QDateTime(QDate(2025, 6, 1), QTime(9, 30, 5)));
        QStringList errors;
        QString printedTo = dir.filePath(QStringLiteral("paper.pdf"));
        PrintDialogEnv env;
        env.programDir = dir.path();
        env.dbDir = dir.filePath(QStringLiteral("db"));
        env.sink = &sink;
        env.clock = &clock;
        env.errorBox = [&](const QString &title, const QString &text) {
            errors.append(title + u'|' + text);
        };
        env.choosePdfPath = [&](const QString &suggested) { return suggested; };
        bool printerThere = false;
        env.openPrinter = [&](QString *why) -> std::unique_ptr<QPrinter> {
            if (!printerThere) {
                *why = QStringLiteral("没有找到默认打印机");
                return nullptr;
            }
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(printedTo);
            return p;
        };

        QWidget owner;
        owner.resize(800, 600);
        owner.show();
        TPrintRPFrm *dlg = ShowPrintRPFrm(herbalSheet(7), env, &owner);
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->isModal());
        QVERIFY(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(dlg->size(), QSize(565, 698));
        QCOMPARE(dlg->paper(), SheetPaper::A5);
        QCOMPARE(dlg->pageCount(), 1);
        QVERIFY(!dlg->Img->pixmap().isNull());

        // No printer: the error box, and the dialog stays open.
        QTest::mouseClick(dlg->btnAdd, Qt::LeftButton);
        QCOMPARE(errors,
            QStringList {
                QStringLiteral("打印错误提示|打印出现错误，错误原因：没有找到默认打印机") });
        QVERIFY(dlg->isVisible());

        // A printer: the paper shows the same sheet as the preview.
        printerThere = true;
        QVERIFY(dlg->PrintDF());
        const QString paper = pdfPages(printedTo).value(0);
        QVERIFY(paper.contains(QStringLiteral("中医辨证/诊断：感冒病，风寒束表证")));
        QVERIFY(paper.contains(QStringLiteral("日期：2024-03-05")));

        // The picture: a real PNG in a folder the dialog makes, named by visit and time.
        QTest::mouseClick(dlg->RzButton1, Qt::LeftButton);
        const QString png
            = dir.filePath(QStringLiteral("PR/240305_00012140709_20250601_093005.png"));
        QFile f(png);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(png));
        QCOMPARE(f.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        QImage picture(png);
        QVERIFY(!picture.isNull());
        QVERIFY(picture.height() > picture.width());

        QTest::mouseClick(dlg->btnPdf, Qt::LeftButton);
        const QString pdf
            = dir.filePath(QStringLiteral("PR/240305_00012140709_20250601_093005.pdf"));
        QVERIFY(pdfPages(pdf).value(0).contains(QStringLiteral("金额：￥86")));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(sink.messages.size(), 2);

        // A4 from set.ini; the same dialog takes the next request.
        QVERIFY(ini.write(QStringLiteral("SET"), QStringLiteral("Paper"), QStringLiteral("A4")));
        QCOMPARE(ShowPrintRPFrm(herbalSheet(32), env, &owner), dlg);
        QCOMPARE(dlg->paper(), SheetPaper::A4);
        QCOMPARE(dlg->pageCount(), 1);
    }
};

QTEST_MAIN(PrintTest)
#include "print_test.moc"
