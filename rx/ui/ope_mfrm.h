#pragma once

#include "rx/core/ope_order.h"

#include <QWidget>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QScrollArea;

namespace hs {

class TPanel;
class THerbModFra;
namespace rx {
struct RxContext;
}

// The acupuncture and physiotherapy order: 24 treatment lines over
// rx::OpeOrder, the method text, the total and the search over the clinic's
// treatments and sets. Docks into tsCZ. The visit save calls ChkDosage,
// CalaFee/Fee and GetSQL1("4"); the restore and the formula panel call SetOpe.
class TOpe_MFrm : public QWidget
{
    Q_OBJECT
public:
    TOpe_MFrm(rx::RxContext &ctx, QWidget *parent = nullptr);

    std::array<THerbModFra *, rx::OpeOrder::kLines> arrAcu{};
    QScrollArea *sb = nullptr;
    TPanel *pnlSearch = nullptr;
    QLineEdit *edtSearch = nullptr;
    TPanel *pnlCloseSearch = nullptr;
    QListWidget *lstOpe = nullptr;
    TPanel *pnlUseway = nullptr;
    QPlainTextEdit *mmoUseway = nullptr;
    TPanel *pnlBar = nullptr;
    QLabel *lblFee = nullptr;
    QLabel *lblPrice = nullptr;
    QCheckBox *chk1 = nullptr;
    QMenu *pm = nullptr;
    QAction *N1 = nullptr;

    // Names of stored treatment ids (the point names of the alias list).
    std::function<QString(const QString &id)> GetAcuName;

    void Init(bool sameCount);
    void Clear();
    bool chk(const QString &id) const { return m_order.chk(id); }
    void SetOpe(const QString &record);
    // Adds a set's treatments and method text (the picker, the search).
    void AddSet(const QList<rx::OpeItem> &items, const QString &method);
    // What a line from a set says when the clinic's catalogue lacks its item.
    static QString UnlistedText(const QString &name);
    Money CalaFee();
    Money Fee() const { return m_order.CalaFee(); }
    int ItemCount() const { return m_order.ItemCount(); }
    QString ChkDosage() const { return m_order.ChkDosage(); }
    QString GetSQL1(const QString &number) const;
    const rx::OpeOrder &model() const { return m_order; }

    void lstOpeChoose();
    void pnlCloseSearchClick();

signals:
    void changed(); // item count and total changed

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Refresh();
    void OpenSearch(THerbModFra *line, const QString &typed);
    void SearchOpe(const QString &text);

    rx::RxContext &m_ctx;
    rx::OpeOrder m_order;
    QWidget *m_box = nullptr;
    int m_marked = -1;
    bool m_refreshing = false;
};

} // namespace hs
