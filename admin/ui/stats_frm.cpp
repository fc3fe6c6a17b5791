#include "admin/ui/stats_frm.h"

#include "admin/core/admin_log.h"
#include "admin/ui/admin_widgets.h"
#include "app/core/app_env.h"
#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tpanel.h"
#include "data/db/message_sink.h"
#include "data/text/clock.h"
#include "data/text/money.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPieSeries>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>

namespace hs {

namespace {

constexpr int kWidth = 1100;
constexpr int kHeight = 720;
constexpr int kTopRows = 14; // diagnoses and herbs shown in the charts

enum Period { Today, ThisWeek, ThisMonth, ThisYear, Custom };

QChartView *chartView(QWidget *parent, const char *name)
{
    auto *chart = new QChart;
    chart->setTheme(QChart::ChartThemeDark);
    chart->setBackgroundBrush(colors::dialog);
    chart->setBackgroundRoundness(0);
    chart->legend()->setLabelColor(colors::text);
    chart->setTitleBrush(colors::text);
    chart->setTitleFont(fonts::uiFont(10));
    auto *view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(CssColor(colors::dialog)));
    return view;
}

QTableWidget *figureGrid(QWidget *parent, const char *name, const QStringList &headings)
{
    QTableWidget *sg = AdminGrid(parent, name, headings);
    sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg->setSelectionBehavior(QAbstractItemView::SelectRows);
    return sg;
}

void fillGrid(QTableWidget *sg, const QList<QStringList> &rows)
{
    sg->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c)
            SetCell(sg, r, c, rows.at(r).at(c), false);
    }
    sg->resizeColumnsToContents();
}

QDateEdit *dateEdit(QWidget *parent, const char *name, int x, int y)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(x, y, 130, 28);
    e->setFont(fonts::uiFont(10));
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    e->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    return e;
}

} // namespace

TStatsFrm::TStatsFrm(TMainWinFrm &mainWin)
    : TBaseFrm(&mainWin)
    , m_mainWin(mainWin)
{
    setObjectName(QStringLiteral("StatsFrm"));
    setWindowTitle(QStringLiteral("统计"));
    setFixedSize(kWidth, kHeight);
    QWidget *c = pnlBaseCenter;

    AdminLabel(c, QStringLiteral("期间"), 20, 14, 40);
    cbbPeriod = AdminCombo(c, "cbbPeriod",
        {QStringLiteral("今日"), QStringLiteral("本周"), QStringLiteral("本月"),
         QStringLiteral("本年"), QStringLiteral("自定义")},
        64, 14, 90);
    dtpFrom = dateEdit(c, "dtpFrom", 166, 14);
    AdminLabel(c, QStringLiteral("至"), 302, 14, 20);
    dtpTo = dateEdit(c, "dtpTo", 326, 14);
    cbbStep = AdminCombo(c, "cbbStep",
        {QStringLiteral("按日"), QStringLiteral("按周"), QStringLiteral("按月")}, 470, 14, 80);
    pnlQuery = AdminButton(c, "pnlQuery", QStringLiteral("查询"), 570, 12, 90);
    pnlCsv = AdminButton(c, "pnlCsv", QStringLiteral("导出CSV"), 676, 12, 100);
    pnlPdf = AdminButton(c, "pnlPdf", QStringLiteral("导出PDF"), 792, 12, 100);

    lblSummary = AdminLabel(c, QString(), 20, 54, kWidth - 60, 28);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setFont(fonts::uiFont(11));

    pgStats = new QTabWidget(c);
    pgStats->setObjectName(QStringLiteral("pgStats"));
    pgStats->setGeometry(14, 90, kWidth - 30, kHeight - kTitleHeight - 110);
    pgStats->setFont(fonts::uiFont(10));
    pgStats->setStyleSheet(
        QStringLiteral("QTabWidget::pane { border: 1px solid %1; background: %2; }"
                       "QTabBar::tab { background: %3; color: %4; padding: 6px 18px; }"
                       "QTabBar::tab:selected { background: %2; color: %5; }")
            .arg(CssColor(colors::patBox), CssColor(colors::dialog), CssColor(colors::region),
                 CssColor(colors::text), CssColor(colors::highlight)));
    const int pw = pgStats->width() - 4;
    const int ph = pgStats->height() - 40;

    auto *tsVisits = new QWidget;
    chartVisits = chartView(tsVisits, "chartVisits");
    chartVisits->setGeometry(0, 0, pw - 420, ph);
    sgVisits = figureGrid(tsVisits, "sgVisits",
        {QStringLiteral("期间"), QStringLiteral("就诊"), QStringLiteral("未诊"),
         QStringLiteral("新患者"), QStringLiteral("收入(元)")});
    sgVisits->setGeometry(pw - 410, 6, 400, ph - 12);
    pgStats->addTab(tsVisits, QStringLiteral("就诊与收入"));

    auto *tsIncome = new QWidget;
    chartKinds = chartView(tsIncome, "chartKinds");
    chartKinds->setGeometry(0, 0, (pw - 330) / 2, ph);
    chartDoctors = chartView(tsIncome, "chartDoctors");
    chartDoctors->setGeometry((pw - 330) / 2, 0, (pw - 330) / 2, ph);
    sgDoctors = figureGrid(tsIncome, "sgDoctors",
        {QStringLiteral("医生"), QStringLiteral("就诊"), QStringLiteral("收入(元)")});
    sgDoctors->setGeometry(pw - 320, 6, 310, ph - 12);
    pgStats->addTab(tsIncome, QStringLiteral("收入构成"));

    auto *tsRank = new QWidget;
    chartDiagnoses = chartView(tsRank, "chartDiagnoses");
    chartDiagnoses->setGeometry(0, 0, pw - 560, ph);
    sgDiagnoses = figureGrid(tsRank, "sgDiagnoses",
        {QStringLiteral("诊断/辨证"), QStringLiteral("次数")});
    sgDiagnoses->setGeometry(pw - 550, 6, 270, ph - 12);
    sgHerbs = figureGrid(tsRank, "sgHerbs", {QStringLiteral("药品"), QStringLiteral("处方次数")});
    sgHerbs->setGeometry(pw - 270, 6, 260, ph - 12);
    pgStats->addTab(tsRank, QStringLiteral("常见证候与用药"));

    auto *tsHerbUse = new QWidget;
    sgHerbUse = figureGrid(tsHerbUse, "sgHerbUse",
        {QStringLiteral("药品"), QStringLiteral("处方次数"), QStringLiteral("用量"),
         QStringLiteral("单位")});
    sgHerbUse->setGeometry(6, 6, pw - 12, ph - 12);
    pgStats->addTab(tsHerbUse, QStringLiteral("药材用量"));

    connect(cbbPeriod, &QComboBox::currentIndexChanged, this, &TStatsFrm::cbbPeriodChange);
    // Typing or picking a day makes the period one of the doctor's own.
    const auto custom = [this] {
        if (cbbPeriod->currentIndex() != Custom) {
            const QSignalBlocker block(cbbPeriod);
            cbbPeriod->setCurrentIndex(Custom);
        }
    };
    connect(dtpFrom, &QDateEdit::userDateChanged, this, custom);
    connect(dtpTo, &QDateEdit::userDateChanged, this, custom);
    connect(pnlQuery, &TPanel::clicked, this, &TStatsFrm::pnlQueryClick);
    connect(pnlCsv, &TPanel::clicked, this, &TStatsFrm::pnlCsvClick);
    connect(pnlPdf, &TPanel::clicked, this, &TStatsFrm::pnlPdfClick);
}

void TStatsFrm::Open()
{
    cbbPeriod->setCurrentIndex(ThisMonth);
    cbbPeriodChange();
    show();
    raise();
    pnlQueryClick();
}

void TStatsFrm::cbbPeriodChange()
{
    const QDate today = m_mainWin.env().clock->now().date();
    QDate from = today;
    int step = 0;
    switch (cbbPeriod->currentIndex()) {
    case Today:
        break;
    case ThisWeek:
        from = today.addDays(1 - today.dayOfWeek());
        break;
    case ThisMonth:
        from = QDate(today.year(), today.month(), 1);
        break;
    case ThisYear:
        from = QDate(today.year(), 1, 1);
        step = 2;
        break;
    default:
        return; // the doctor's own days stay
    }
    const QSignalBlocker b1(dtpFrom), b2(dtpTo);
    dtpFrom->setDate(from);
    dtpTo->setDate(today);
    cbbStep->setCurrentIndex(step);
}

void TStatsFrm::pnlQueryClick()
{
    StatsQuery query;
    query.from = dtpFrom->date();
    query.to = dtpTo->date();
    query.step = StatsStep(cbbStep->currentIndex());
    if (query.to < query.from) {
        m_mainWin.env().sink->showMessage(QStringLiteral("结束日期不能早于开始日期"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<ClinicStats> read
        = GetClinicStats(*m_mainWin.env().db, m_mainWin.session().ShopId(), m_mainWin.session().LstHerbPrice, query);
    QApplication::restoreOverrideCursor();
    if (!read) {
        // The data module has shown its message; the figures on screen stay.
        qCWarning(lcAdmin) << "statistics of clinic" << m_mainWin.session().ShopId() << "could not be read";
        return;
    }
    m_stats = std::move(read);
    SetFigures();
    SetCharts();
}

void TStatsFrm::SetFigures()
{
    const ClinicStats &s = *m_stats;
    lblSummary->setText(QStringLiteral("就诊 %1 人次（未诊 %2）　新患者 %3 人　收入 %4 元　"
                                       "中药 %5 元　成药 %6 元　针灸理疗 %7 元")
                            .arg(s.visits)
                            .arg(s.visits - s.seen)
                            .arg(s.newPatients)
                            .arg(FenText(s.feeFen), FenText(s.herbalFen), FenText(s.patentFen),
                                 FenText(s.treatmentFen)));
    QList<QStringList> rows;
    for (const StatsBucket &b : s.buckets) {
        rows.append({b.label, QString::number(b.visits), QString::number(b.visits - b.seen),
                     QString::number(b.newPatients), FenText(b.feeFen)});
    }
    fillGrid(sgVisits, rows);
    rows.clear();
    for (const DoctorIncome &d : s.doctors) {
        rows.append({d.name.isEmpty() ? QStringLiteral("（未知）") : d.name,
                     QString::number(d.visits), FenText(d.feeFen)});
    }
    fillGrid(sgDoctors, rows);
    rows.clear();
    for (const RankedItem &r : s.diagnoses)
        rows.append({r.name, QString::number(r.count)});
    fillGrid(sgDiagnoses, rows);
    rows.clear();
    for (const RankedItem &r : s.herbs)
        rows.append({r.name, QString::number(r.count)});
    fillGrid(sgHerbs, rows);
    rows.clear();
    for (const HerbUse &u : s.herbUse) {
        rows.append({u.name.isEmpty() ? u.id : u.name, QString::number(u.visits),
                     FormatFixed(u.quantityE4, 0), u.unit});
    }
    fillGrid(sgHerbUse, rows);
}

void TStatsFrm::SetCharts()
{
    const ClinicStats &s = *m_stats;
    const auto reset = [](QChartView *view, const QString &title) {
        QChart *chart = view->chart();
        chart->removeAllSeries();
        for (QAbstractAxis *axis : chart->axes()) {
            chart->removeAxis(axis);
            delete axis;
        }
        chart->setTitle(title);
        return chart;
    };
    const auto axisLook = [](QAbstractAxis *axis) {
        axis->setLabelsColor(colors::text);
        axis->setLabelsFont(fonts::uiFont(8));
    };

    {
        QChart *chart = reset(chartVisits, QStringLiteral("就诊人次与新患者"));
        auto *visits = new QBarSet(QStringLiteral("就诊"));
        auto *fresh = new QBarSet(QStringLiteral("新患者"));
        QStringList labels;
        int top = 1;
        for (const StatsBucket &b : s.buckets) {
            *visits << b.visits;
            *fresh << b.newPatients;
            labels.append(b.label);
            top = std::max({top, b.visits, b.newPatients});
        }
        auto *series = new QBarSeries;
        series->append(visits);
        series->append(fresh);
        chart->addSeries(series);
        auto *x = new QBarCategoryAxis;
        x->append(labels);
        x->setLabelsAngle(labels.size() > 8 ? -45 : 0);
        auto *y = new QValueAxis;
        y->setRange(0, top);
        y->applyNiceNumbers();
        y->setLabelFormat(QStringLiteral("%d"));
        axisLook(x);
        axisLook(y);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    {
        QChart *chart = reset(chartKinds, QStringLiteral("处方类别金额"));
        auto *pie = new QPieSeries;
        const QList<QPair<QString, qint64>> kinds{{QStringLiteral("中药"), s.herbalFen},
                                                  {QStringLiteral("成药"), s.patentFen},
                                                  {QStringLiteral("针灸理疗"), s.treatmentFen}};
        for (const auto &[name, fen] : kinds) {
            if (fen > 0)
                pie->append(name + QStringLiteral(" ") + FenText(fen), double(fen));
        }
        // Names and amounts stand in the legend; labels beside small slices collide.
        chart->addSeries(pie);
    }
    {
        QChart *chart = reset(chartDoctors, QStringLiteral("医生收入（元）"));
        auto *set = new QBarSet(QStringLiteral("收入"));
        QStringList labels;
        double top = 1;
        for (const DoctorIncome &d : s.doctors) {
            *set << double(d.feeFen) / 100.0;
            labels.append(d.name.isEmpty() ? QStringLiteral("（未知）") : d.name);
            top = std::max(top, double(d.feeFen) / 100.0);
        }
        auto *series = new QBarSeries;
        series->append(set);
        chart->addSeries(series);
        chart->legend()->hide();
        auto *x = new QBarCategoryAxis;
        x->append(labels);
        auto *y = new QValueAxis;
        y->setRange(0, top);
        y->applyNiceNumbers();
        y->setLabelFormat(QStringLiteral("%.0f"));
        axisLook(x);
        axisLook(y);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    {
        QChart *chart = reset(chartDiagnoses, QStringLiteral("常见证候（次）"));
        auto *set = new QBarSet(QStringLiteral("次数"));
        QStringList labels;
        int top = 1;
        // The most frequent at the top of the chart.
        const qsizetype n = std::min<qsizetype>(s.diagnoses.size(), kTopRows);
        for (qsizetype i = n - 1; i >= 0; --i) {
            *set << s.diagnoses.at(i).count;
            labels.append(s.diagnoses.at(i).name);
            top = std::max(top, s.diagnoses.at(i).count);
        }
        auto *series = new QHorizontalBarSeries;
        series->append(set);
        chart->addSeries(series);
        chart->legend()->hide();
        auto *y = new QBarCategoryAxis;
        y->append(labels);
        auto *x = new QValueAxis;
        x->setRange(0, top);
        x->applyNiceNumbers();
        x->setLabelFormat(QStringLiteral("%d"));
        axisLook(x);
        axisLook(y);
        chart->addAxis(y, Qt::AlignLeft);
        chart->addAxis(x, Qt::AlignBottom);
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

QString TStatsFrm::ExportPath(const QString &suffix) const
{
    const ClinicStats &s = *m_stats;
    return m_mainWin.env().programDir + QStringLiteral("/export/统计_%1_%2_%3.%4")
        .arg(m_mainWin.session().ShopId(), s.query.from.toString(QStringLiteral("yyyyMMdd")),
             s.query.to.toString(QStringLiteral("yyyyMMdd")), suffix);
}

void TStatsFrm::pnlCsvClick()
{
    MessageSink &sink = *m_mainWin.env().sink;
    if (!m_stats) {
        sink.showMessage(QStringLiteral("请先查询统计数据"));
        return;
    }
    const QString path = ExportPath(QStringLiteral("csv"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(StatsCsv(*m_stats, m_mainWin.session().ShopName())) < 0
        || !file.commit()) {
        qCWarning(lcAdmin) << "statistics CSV not written to" << path << file.errorString();
        sink.showMessage(QStringLiteral("导出失败：") + file.errorString());
        return;
    }
    sink.showMessage(QStringLiteral("已导出：") + QDir::toNativeSeparators(path));
}

void TStatsFrm::pnlPdfClick()
{
    MessageSink &sink = *m_mainWin.env().sink;
    if (!m_stats) {
        sink.showMessage(QStringLiteral("请先查询统计数据"));
        return;
    }
    const QString path = ExportPath(QStringLiteral("pdf"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString temp = path + QStringLiteral(".part");
    bool ok = false;
    {
        QPdfWriter pdf(temp);
        pdf.setTitle(QStringLiteral("统计"));
        pdf.setCreator(QStringLiteral("衡素诊疗台"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setResolution(150);
        QPainter p;
        if (p.begin(&pdf)) {
            const QRect page = pdf.pageLayout().paintRectPixels(pdf.resolution());
            const ClinicStats &s = *m_stats;
            QFont title = fonts::uiFont(16);
            p.setFont(title);
            p.drawText(QRect(0, 0, page.width(), 60), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("%1　统计　%2 至 %3")
                           .arg(m_mainWin.session().ShopName(), s.query.from.toString(Qt::ISODate),
                                s.query.to.toString(Qt::ISODate)));
            p.setFont(fonts::uiFont(10));
            p.drawText(QRect(0, 64, page.width(), 40), Qt::AlignLeft | Qt::AlignVCenter,
                       lblSummary->text());
            const int chartTop = 120;
            const int chartH = page.height() / 2 - 40;
            const int half = page.width() / 2 - 10;
            chartVisits->render(&p, QRectF(0, chartTop, half, chartH));
            chartKinds->render(&p, QRectF(half + 20, chartTop, half, chartH));
            // The figures beside the pictures: doctors and the most frequent
            // diagnoses and herbs.
            int y = chartTop + chartH + 30;
            const int lineH = 30;
            const auto column = [&](int x, const QString &heading, const QStringList &lines) {
                int yy = y;
                QFont bold = fonts::uiFont(10);
                bold.setBold(true);
                p.setFont(bold);
                p.drawText(x, yy, heading);
                p.setFont(fonts::uiFont(10));
                for (const QString &line : lines) {
                    yy += lineH;
                    if (yy > page.height())
                        break;
                    p.drawText(x, yy, line);
                }
            };
            QStringList doctors, diagnoses, herbs;
            for (const DoctorIncome &d : s.doctors)
                doctors.append(QStringLiteral("%1　%2 人次　%3 元")
                                   .arg(d.name.isEmpty() ? QStringLiteral("（未知）") : d.name)
                                   .arg(d.visits)
                                   .arg(FenText(d.feeFen)));
            for (const RankedItem &r : s.diagnoses.mid(0, 10))
                diagnoses.append(QStringLiteral("%1　%2 次").arg(r.name).arg(r.count));
            for (const HerbUse &u : s.herbUse.mid(0, 10))
                herbs.append(QStringLiteral("%1　%2%3").arg(u.name, FormatFixed(u.quantityE4, 0), u.unit));
            const int third = page.width() / 3;
            column(0, QStringLiteral("医生收入"), doctors);
            column(third, QStringLiteral("常见证候"), diagnoses);
            column(2 * third, QStringLiteral("药材用量"), herbs);
            ok = p.end();
        }
    }
    if (!ok || (QFile::exists(path) && !QFile::remove(path)) || !QFile::rename(temp, path)) {
        QFile::remove(temp);
        qCWarning(lcAdmin) << "statistics PDF not written to" << path;
        sink.showMessage(QStringLiteral("导出失败，请检查程序目录是否可写"));
        return;
    }
    sink.showMessage(QStringLiteral("已导出：") + QDir::toNativeSeparators(path));
}

} // namespace hs
