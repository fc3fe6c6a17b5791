#include "rx/ui/ope_tree_frm.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tpanel.h"
#include "rx/core/rx_context.h"
#include "rx/core/rx_data.h"
#include "rx/ui/ope_mfrm.h"

#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

namespace hs {

TOpeTreeFrm::TOpeTreeFrm(rx::RxContext &ctx, TOpe_MFrm &order, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_order(order)
{
    pnlAITit = new TPanel(this, QStringLiteral("针灸方案"));
    pnlAITit->setFontColor(colors::text);
    pnlAITit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tvOpe = new QTreeWidget(this);
    tvOpe->setHeaderHidden(true);
    tvOpe->setObjectName(QStringLiteral("tvOpe"));
    lblHint = new QLabel(QStringLiteral("提示：双击添加方案到理疗/针灸模块"), this);
    tmr1 = new QTimer(this);
    tmr1->setSingleShot(true);
    tmr1->setInterval(100);
    connect(tmr1, &QTimer::timeout, this, &TOpeTreeFrm::tmr1Timer);
    connect(tvOpe, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *node) { tvOpeDblClick(node); });
}

void TOpeTreeFrm::Init()
{
    FillBackground(this, colors::region);
    pnlAITit->setColor(colors::region);
    SetTextColor(lblHint, colors::dimText);
    tvOpe->setStyleSheet(QStringLiteral("QTreeWidget{background:rgb(46,44,46);color:white;border:none;}"));
}

void TOpeTreeFrm::resizeEvent(QResizeEvent *)
{
    pnlAITit->setGeometry(0, 0, width(), 36);
    lblHint->setGeometry(10, height() - 28, width() - 20, 24);
    tvOpe->setGeometry(0, 36, width(), height() - 36 - 30);
}

void TOpeTreeFrm::showEvent(QShowEvent *)
{
    tvOpe->clearSelection();
    if (!m_loaded)
        tmr1->start();
}

void TOpeTreeFrm::tmr1Timer()
{
    if (m_loaded || !m_ctx.data)
        return;
    m_loaded = true;
    SetTree(m_ctx.data->GetOpeTree());
}

void TOpeTreeFrm::SetTree(const QString &text)
{
    tvOpe->clear();
    QList<QTreeWidgetItem *> parents;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString &raw : t.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        int level = 0;
        while (level < raw.size() && raw.at(level) == QLatin1Char('\t'))
            ++level;
        const QString name = raw.mid(level).trimmed();
        if (name.isEmpty())
            continue;
        while (parents.size() > level)
            parents.removeLast();
        QTreeWidgetItem *node = parents.isEmpty() ? new QTreeWidgetItem(tvOpe)
                                                  : new QTreeWidgetItem(parents.last());
        node->setText(0, name);
        parents.append(node);
    }
    tvOpe->expandToDepth(0);
}

void TOpeTreeFrm::tvOpeDblClick(QTreeWidgetItem *node)
{
    if (!node)
        return;
    if (patId && patId() == 0) {
        m_ctx.Message(QStringLiteral("未选择客户"));
        return;
    }
    int level = 0;
    for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        ++level;
    if (level <= 1 || node->childCount() > 0) {
        m_order.CalaFee();
        return;
    }
    // Look the set up before touching the order; ask before replacing one.
    rx::OpeSet set;
    if (!m_ctx.data || !m_ctx.data->GetOpeSet(node->text(0), &set)) {
        m_ctx.Message(QStringLiteral("查询数据出错或暂时缺少数据"));
        return;
    }
    if (m_order.ItemCount() > 0 && ask
        && !ask(QStringLiteral("治疗单中已有项目，是否替换为“%1”？").arg(node->text(0))))
        return;
    m_order.Clear();
    m_order.AddSet(set.items, set.useway);
    emit diseaseChosen(set.id, node->text(0));
}

} // namespace hs
