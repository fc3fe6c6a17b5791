#include "app/ui/grids.h"

#include "app/core/sg_cols.h"
#include "app/ui/tpanel.h"

#include <QTableWidget>

namespace hs {

QString GetSgCol(const QTableWidget *sg)
{
    QList<int> widths;
    for (int c = 0; c < sg->columnCount(); ++c)
        widths.append(sg->columnWidth(c));
    return JoinSgCol(widths);
}

void SetSgCol(const QString &text, QTableWidget *sg)
{
    const QList<int> widths = ParseSgCol(text, sg->columnCount());
    for (int c = 0; c < widths.size(); ++c)
        sg->setColumnWidth(c, widths[c]);
}

void ClearSg(QTableWidget *sg, int rowCount)
{
    sg->clearContents();
    sg->setRowCount(qMax(0, rowCount));
}

void SetPBM(TPanel *pnl, const QString &title, int tag)
{
    if (tag != 0) {
        pnl->hide();
        return;
    }
    if (!title.isEmpty())
        pnl->setCaption(title);
    pnl->show();
    pnl->raise();
    pnl->repaint();
}

} // namespace hs
