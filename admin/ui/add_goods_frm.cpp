#include "admin/ui/add_goods_frm.h"

#include "admin/core/goods_entry.h"
#include "admin/core/rights.h"
#include "admin/ui/admin_widgets.h"
#include "app/core/app_env.h"
#include "app/ui/chrome.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tpanel.h"

#include <QComboBox>
#include <QLineEdit>

namespace hs {

TAddGoodsFrm::TAddGoodsFrm(TMainWinFrm &mainWin, QWidget *parent)
    : TBaseFrm(parent)
    , m_mainWin(mainWin)
{
    setObjectName(QStringLiteral("AddGoodsFrm"));
    setWindowTitle(QStringLiteral("添加新物品"));
    setFixedSize(kWidth, kHeight);
    QWidget *c = pnlBaseCenter;
    const int lx = 40;
    const int ex = 130;
    const int ew = 230;
    int y = 24;
    auto row = [&](const QString &label) {
        AdminLabel(c, label, lx, y, 90);
        const int at = y;
        y += 42;
        return at;
    };
    edtName = AdminEdit(c, "edtName", ex, row(QStringLiteral("物品名称")), ew);
    edtPrice = AdminEdit(c, "edtPrice", ex, row(QStringLiteral("售价")), ew);
    edtSpec = AdminEdit(c, "edtSpec", ex, row(QStringLiteral("规格")), ew);
    cbbUseUnit = AdminCombo(c, "cbbUseUnit", GoodsUseUnits(), ex, row(QStringLiteral("使用单位")), ew);
    cbbSaleUint = AdminCombo(c, "cbbSaleUint", GoodsSaleUnits(), ex, row(QStringLiteral("销售单位")), ew);
    cbbClass = AdminCombo(c, "cbbClass", GoodsClasses(), ex, row(QStringLiteral("分类")), ew);
    edtStock = AdminEdit(c, "edtStock", ex, row(QStringLiteral("库存")), ew);
    edtStock->setText(QStringLiteral("0"));
    pnlSave = AdminButton(c, "pnlSave", QStringLiteral("保存"), (kWidth - 2 - 120) / 2, y + 4, 120);
    connect(pnlSave, &TPanel::clicked, this, &TAddGoodsFrm::pnlSaveClick);
}

void TAddGoodsFrm::showEvent(QShowEvent *event)
{
    TBaseFrm::showEvent(event);
    SetPnlRgn(this);
}

void TAddGoodsFrm::pnlSaveClick()
{
    const QString right = ChkRight(*m_mainWin.env().db, m_mainWin.session().ShopId(), m_mainWin.session().UserId(),
                                   QString::fromUtf16(kRightPrice));
    if (!right.isEmpty()) {
        m_mainWin.ShowMessage(right);
        return;
    }
    // The field shows the name as it is stored.
    edtName->setText(GoodsName(edtName->text()));
    const GoodsInput in{edtName->text(),       edtPrice->text(),     edtSpec->text(),
                        cbbUseUnit->currentText(), cbbSaleUint->currentText(),
                        cbbClass->currentText(), edtStock->text()};
    const AdminOutcome r = SaveGoods(*m_mainWin.env().db, m_mainWin.session().ShopId(), in);
    // The prescriptions search the catalogue list in memory: it reads the new
    // item before the doctor is told it is there.
    if (r.ok)
        m_mainWin.ReloadCatalogue();
    if (!r.message.isEmpty())
        m_mainWin.ShowMessage(r.message);
    if (r.ok)
        emit goodsAdded(GoodsName(edtName->text()).trimmed());
}

} // namespace hs
