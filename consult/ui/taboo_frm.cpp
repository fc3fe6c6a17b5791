#include "consult/ui/taboo_frm.h"

#include "app/ui/colors.h"
#include "app/ui/tpanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextEdit>

namespace hs {

TTabooFrm::TTabooFrm(QWidget *parent) : TBaseFrm(parent)
{
    setWindowTitle(QStringLiteral("用药注意事项"));
    edtTaboo = new QTextEdit(pnlBaseCenter);
    edtTaboo->setObjectName(QStringLiteral("edtTaboo"));
    edtTaboo->setReadOnly(true);
    edtTaboo->setFrameShape(QFrame::NoFrame);
    edtTaboo->setFont(fonts::uiFont(11));
    edtTaboo->setStyleSheet(QStringLiteral("QTextEdit { background: #333333; color: white; }"));
    setClientSize(360, 300);
}

void TTabooFrm::ShowTaboo(const QString &taboo)
{
    edtTaboo->clear();
    for (const QString &line : taboo.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        edtTaboo->append(line.trimmed());
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.right() - width() - 5, area.top() + (area.height() - height()) / 2);
    }
    show();
    raise();
}

void TTabooFrm::resizeEvent(QResizeEvent *event)
{
    TBaseFrm::resizeEvent(event);
    edtTaboo->setGeometry(10, 10, pnlBaseCenter->width() - 20, pnlBaseCenter->height() - 20);
}

} // namespace hs
