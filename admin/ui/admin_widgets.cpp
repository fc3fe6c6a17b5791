#include "admin/ui/admin_widgets.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace hs {

QLabel *AdminLabel(QWidget *parent, const QString &text, int x, int y, int w, int h)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    l->setFont(fonts::uiFont(10));
    SetTextColor(l, colors::text);
    return l;
}

QLineEdit *AdminEdit(QWidget *parent, const char *name, int x, int y, int w, int h)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(x, y, w, h);
    e->setFont(fonts::uiFont(10));
    e->setFrame(false);
    e->setTextMargins(4, 0, 4, 0);
    return e;
}

QComboBox *AdminCombo(QWidget *parent, const char *name, const QStringList &items, int x, int y,
                      int w, int h)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setGeometry(x, y, w, h);
    c->setFont(fonts::uiFont(10));
    return c;
}

TPanel *AdminButton(QWidget *parent, const char *name, const QString &caption, int x, int y, int w,
                    int h)
{
    auto *p = new TPanel(parent, caption);
    p->setObjectName(QString::fromLatin1(name));
    p->setGeometry(x, y, w, h);
    p->setFontColor(colors::text);
    p->setTag(9);
    MakeBtnPanel(p);
    SetPnlRgn(p);
    return p;
}

QCheckBox *AdminCheck(QWidget *parent, const QString &caption, int x, int y, int w)
{
    auto *c = new QCheckBox(caption, parent);
    c->setGeometry(x, y, w, 26);
    c->setFont(fonts::uiFont(10));
    SetDarkLook(c);
    return c;
}

QTableWidget *AdminGrid(QWidget *parent, const char *name, const QStringList &headings)
{
    auto *sg = new QTableWidget(parent);
    sg->setObjectName(QString::fromLatin1(name));
    sg->setColumnCount(int(headings.size()));
    sg->setHorizontalHeaderLabels(headings);
    sg->verticalHeader()->hide();
    sg->verticalHeader()->setDefaultSectionSize(26);
    sg->setFont(fonts::uiFont(10));
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    sg->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                        | QAbstractItemView::AnyKeyPressed);
    sg->horizontalHeader()->setHighlightSections(false);
    return sg;
}

QString CellText(const QTableWidget *sg, int row, int col)
{
    const QTableWidgetItem *item = sg->item(row, col);
    return item ? item->text() : QString();
}

void SetCell(QTableWidget *sg, int row, int col, const QString &text, bool editable)
{
    auto *item = sg->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        sg->setItem(row, col, item);
    }
    item->setText(text);
    item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
}

} // namespace hs
