#pragma once

#include "rx/core/herb_rx.h"
#include "rx/core/safety_checker.h"

#include <QWidget>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QScrollArea;

namespace hs {

class TPanel;
class THerbModFra;
namespace rx {
struct RxContext;
}

// The herbal prescription editor: 32 herb lines over rx::HerbRx, the usage
// selectors, the amount, and the search over herbs and formulas. Editor "1"
// docks into tsFJ1, editor "2" into tsFJ2. The visit save and printing call
// ChkDosage, CalaFee/Fee and GetSQL1; the restore calls SetHerbRcd.
class TPre_mfrm : public QWidget
{
    Q_OBJECT
public:
    TPre_mfrm(rx::RxContext &ctx, QWidget *parent = nullptr);

    std::array<THerbModFra *, rx::HerbRx::kLines> arrHerb{};
    QScrollArea *sb = nullptr;
    TPanel *pnlBar = nullptr;
    QLabel *lblHint = nullptr;
    QLineEdit *edtFee = nullptr;
    QComboBox *cbbDay = nullptr;
    QComboBox *cbbUseway = nullptr;
    QComboBox *cbbFQ = nullptr;
    QComboBox *cbbRemark = nullptr;
    QComboBox *cbbDecoctionRoom = nullptr;
    TPanel *pnlSearch = nullptr;
    QLineEdit *edtSearch = nullptr;
    TPanel *pnlCloseSearch = nullptr;
    QListWidget *lstHerb = nullptr;
    QMenu *pm = nullptr;
    QAction *N1 = nullptr;

    void Init(const QString &number);
    void Clear();
    // Adds a herb list text; herbs that found no line are named in a message.
    rx::HerbAddReport SetHerbPre(const QString &list, const QString &number);
    // Marks the lines applied for a child with the scaled share of the formula's dose.
    void MarkScaled(const rx::ScaledDoses &scaled);
    // Loads a stored order record text (after Clear); vanished herbs keep a
    // placeholder line and are named in a message.
    void SetHerbRcd(const QString &record);
    QString GetSQL1(const QString &number) const;
    QString ChkDosage() const;
    bool ChkHerb() const;
    // The amount, exact; edtFee shows it in whole yuan.
    Money CalaFee();
    Money Fee() const { return m_rx.CalaFee(); }
    int HerbCount() const { return m_rx.HerbCount(); }
    QString CalaWeight() const { return m_rx.WeightCaption(); }
    bool chkHerbId(const QString &id) const { return m_rx.chkHerbId(id); }
    void SearchHerb(const QString &text);
    // The selectors, as the formula panel hands them over.
    void SetUsage(const rx::HerbUsage &usage);
    const rx::HerbRx &model() const { return m_rx; }
    QList<rx::SafetyHerb> SafetyHerbs() const;
    // Badges and notes of the findings that concern this editor's herbs.
    void ShowFindings(const QList<rx::Finding> &all);
    int markedLine() const { return m_marked; }

    void lstHerbChoose();
    void pnlCloseSearchClick();
    void N1Click();

signals:
    // Herb count and weight changed ("处方(n味/g g)" is CalaWeight()).
    void changed();
    // The herbs changed: the safety findings are due again.
    void herbsChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Refresh();
    void LayoutLines();
    void OpenSearch(THerbModFra *line, const QString &typed);
    void FocusFreeLine();
    void WarnHeavy(int i);
    static QString HeavyDoseText(const QString &name);

    rx::RxContext &m_ctx;
    rx::HerbRx m_rx;
    QWidget *m_box = nullptr;
    QLabel *m_lblFee = nullptr;
    QLabel *m_lblDay = nullptr;
    QLabel *m_lblUseway = nullptr;
    int m_marked = -1;
    QString m_lastKey;
    bool m_refreshing = false;
    QList<rx::Finding> m_findings; // the last ones shown
    std::array<QString, rx::HerbRx::kLines> m_warned; // "name|dose" last said per line
};

} // namespace hs
