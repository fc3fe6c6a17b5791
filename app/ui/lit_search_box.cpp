#include "app/ui/lit_search_box.h"

#include "app/core/app_env.h"
#include "app/core/knowledge_page.h"
#include "app/ui/chrome.h"
#include "app/ui/colors.h"

#include <QEvent>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace hs {

TLitSearchBox::TLitSearchBox(const AppEnv &env, QWidget *parent, QWidget *overlay)
    : TPanel(parent)
    , m_env(env)
{
    setObjectName(QStringLiteral("pnlSBox"));
    setColor(colors::patBox);
    edtS = new QLineEdit(this);
    edtS->setObjectName(QStringLiteral("edtS"));
    edtS->setPlaceholderText(QStringLiteral("输入汉字或拼音查询证候/方剂/中药"));
    edtS->setFrame(false);
    QPalette ep = edtS->palette();
    ep.setColor(QPalette::Base, colors::patBox);
    ep.setColor(QPalette::Text, colors::text);
    ep.setColor(QPalette::PlaceholderText, colors::dimText);
    edtS->setPalette(ep);
    edtS->installEventFilter(this);
    connect(edtS, &QLineEdit::textChanged, this, &TLitSearchBox::edtSChange);

    pnlS1 = new TPanel(overlay);
    pnlS1->setObjectName(QStringLiteral("pnlS1"));
    pnlS1->setColor(colors::dialog);
    lblSNote = new QLabel(QStringLiteral("提示：双击查看文献"), pnlS1);
    SetTextColor(lblSNote, colors::text);
    pnlSClose = new TPanel(pnlS1, QStringLiteral("╳"));
    pnlSClose->setObjectName(QStringLiteral("pnlSClose"));
    pnlSClose->setColor(colors::dialog);
    lstS1 = new QListWidget(pnlS1);
    lstS1->setObjectName(QStringLiteral("lstS1"));
    lstS1->setFrameShape(QFrame::NoFrame);
    lstS1->setStyleSheet(
        QStringLiteral(
            "QListWidget { background: %1; color: %2; border: none; font-size: 11pt; }"
            "QListWidget::item { padding: 4px 10px; }"
            "QListWidget::item:hover, QListWidget::item:selected { background: %3; }"
            "QScrollBar:vertical { background: %4; width: 8px; margin: 0; }"
            "QScrollBar::handle:vertical { background: %5; border-radius: 4px; min-height: 24px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }")
            .arg(CssColor(colors::region), CssColor(colors::text), CssColor(colors::btnHover),
                 CssColor(colors::dialog), CssColor(colors::btnRest)));
    pnlS1->hide();
    connect(pnlSClose, &TPanel::clicked, this, &TLitSearchBox::pnlSCloseClick);
    connect(pnlSClose, &TPanel::mouseEntered, pnlSClose, [this] { pnlSClose->setColor(colors::closeHover); });
    connect(pnlSClose, &TPanel::mouseLeft, pnlSClose, [this] { pnlSClose->setColor(colors::dialog); });
    connect(lstS1, &QListWidget::itemDoubleClicked, this, &TLitSearchBox::lstS1DblClick);
    // The list floats over the window: once the doctor moves on to another box
    // it would hide what lies below (the patient bar's address), so it closes.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now != edtS && now != pnlS1 && !pnlS1->isAncestorOf(now))
            pnlS1->hide();
    });
}

void TLitSearchBox::Layout(int x, int y, int sw)
{
    setGeometry(x, y, sw, 34);
    edtS->setGeometry(12, 2, sw - 24, 30);
    pnlS1->setGeometry(x, y + height() + 2, sw, 340);
    lblSNote->setGeometry(10, 0, sw - 60, 30);
    pnlSClose->setGeometry(sw - 36, 0, 36, 30);
    lstS1->setGeometry(0, 30, sw, 310);
}

void TLitSearchBox::edtSChange()
{
    lstS1->clear();
    const QList<LitLine> lines = GetLitLines(m_litIndex, edtS->text());
    for (const LitLine &line : lines) {
        auto *item = new QListWidgetItem(line.name, lstS1);
        item->setData(Qt::UserRole, line.url);
    }
    if (lines.isEmpty()) {
        pnlS1->hide();
    } else {
        pnlS1->show();
        pnlS1->raise();
    }
}

void TLitSearchBox::lstS1DblClick(QListWidgetItem *item)
{
    if (item)
        OpenKnowledgePage(*m_env.launcher, *m_env.sink, item->data(Qt::UserRole).toString());
}

void TLitSearchBox::pnlSCloseClick()
{
    pnlS1->hide();
    edtS->clear();
}

bool TLitSearchBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter && watched == edtS && edtS->text().isEmpty()
        && !edtS->hasFocus())
        edtS->setFocus();
    return TPanel::eventFilter(watched, event);
}

} // namespace hs
