#pragma once

#include "admin/core/clinic_stats.h"
#include "app/ui/base_frm.h"

#include <optional>

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QTabWidget;
class QTableWidget;

namespace hs {

class TMainWinFrm;
class TPanel;

// 统计: the clinic's visits, new patients and income over a period, with
// charts and the figures beside them; export to CSV and to a PDF page.
class TStatsFrm : public TBaseFrm
{
    Q_OBJECT
public:
    explicit TStatsFrm(TMainWinFrm &mainWin);

    // Shows the window with this month and reads its figures.
    void Open();

    QComboBox *cbbPeriod = nullptr;
    QDateEdit *dtpFrom = nullptr;
    QDateEdit *dtpTo = nullptr;
    QComboBox *cbbStep = nullptr;
    TPanel *pnlQuery = nullptr;
    TPanel *pnlCsv = nullptr;
    TPanel *pnlPdf = nullptr;
    QLabel *lblSummary = nullptr;
    QTabWidget *pgStats = nullptr;
    QChartView *chartVisits = nullptr;
    QTableWidget *sgVisits = nullptr;
    QChartView *chartKinds = nullptr;
    QChartView *chartDoctors = nullptr;
    QTableWidget *sgDoctors = nullptr;
    QChartView *chartDiagnoses = nullptr;
    QTableWidget *sgDiagnoses = nullptr;
    QTableWidget *sgHerbs = nullptr;
    QTableWidget *sgHerbUse = nullptr;

    const std::optional<ClinicStats> &stats() const { return m_stats; }

    void cbbPeriodChange();
    void pnlQueryClick();
    void pnlCsvClick();
    void pnlPdfClick();

private:
    void SetFigures();
    void SetCharts();
    QString ExportPath(const QString &suffix) const;

    TMainWinFrm &m_mainWin;
    std::optional<ClinicStats> m_stats;
};

} // namespace hs
