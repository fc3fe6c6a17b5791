#include "rx/ui/cf_frm.h"

#include "app/ui/chrome.h"
#include "app/ui/dark_sheet.h"
#include "app/ui/colors.h"
#include "app/ui/tpanel.h"
#include "rx/core/catalogue.h"
#include "rx/core/herb_list.h"
#include "rx/core/rx_context.h"
#include "rx/ui/rx_widgets.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>

namespace hs {

using namespace rx;

namespace {

QStringList dropItems(int col)
{
    switch (col) {
    case TCFFrm::cUseway:
        return {QStringLiteral("口服"), QStringLiteral("外用")};
    case TCFFrm::cFq:
        return {QStringLiteral("每日三次"), QStringLiteral("每日两次"), QStringLiteral("每日一次")};
    case TCFFrm::cMeal:
        return {QStringLiteral("饭前"), QStringLiteral("饭中"), QStringLiteral("饭后")};
    default:
        return {};
    }
}

bool editable(int col)
{
    return col == TCFFrm::cDosage || col == TCFFrm::cUseway || col == TCFFrm::cFq
           || col == TCFFrm::cMeal || col == TCFFrm::cQty;
}

} // namespace

TCFFrm::TCFFrm(RxContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    FillBackground(this, colors::region);
    sgFmu = new QTableWidget(PatentRx::kRows, 12, this);
    sgFmu->setStyleSheet(DarkWidgetSheet()); // the grid and its header in the dark look
    sgFmu->setObjectName(QStringLiteral("sgFmu"));
    sgFmu->setHorizontalHeaderLabels({QString(), QStringLiteral("药名"), QStringLiteral("剂量"),
                                      QStringLiteral("单位"), QStringLiteral("用法"), QStringLiteral("频次"),
                                      QStringLiteral("饭前/饭后"), QStringLiteral("数量"), QStringLiteral("单位"),
                                      QStringLiteral("价格"), QStringLiteral("金额"), QStringLiteral("id")});
    sgFmu->verticalHeader()->hide();
    const int widths[] = {29, 264, 89, 76, 89, 104, 91, 111};
    for (int c = 0; c < 8; ++c)
        sgFmu->setColumnWidth(c, widths[c]);
    for (int c = 8; c < 12; ++c)
        sgFmu->setColumnHidden(c, true);
    sgFmu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgFmu->setSelectionMode(QAbstractItemView::SingleSelection);
    sgFmu->setContextMenuPolicy(Qt::CustomContextMenu);
    sgFmu->installEventFilter(this);
    pm1 = new QMenu(this);
    pm1->setStyleSheet(DarkWidgetSheet());
    N1 = pm1->addAction(QStringLiteral("删除"));
    connect(N1, &QAction::triggered, this, &TCFFrm::N1Click);
    connect(sgFmu, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pm1->popup(sgFmu->viewport()->mapToGlobal(p)); });
    connect(sgFmu, &QTableWidget::currentCellChanged, this,
            [this](int row, int col) { CellSelected(row, col); });
    connect(sgFmu, &QTableWidget::cellChanged, this, &TCFFrm::CellEdited);

    cbbUFQ = new QComboBox(sgFmu->viewport());
    cbbUFQ->hide();
    connect(cbbUFQ, &QComboBox::textActivated, this, [this](const QString &t) {
        const int r = sgFmu->currentRow();
        const int c = sgFmu->currentColumn();
        cbbUFQ->hide();
        if (r >= 0 && c >= 0)
            sgFmu->setItem(r, c, new QTableWidgetItem(t));
    });

    pnlLst = new TPanel(this);
    pnlLst->setColor(colors::border);
    pnlLst->resize(260, 215);
    edtSearchFmu = new QLineEdit(pnlLst);
    edtSearchFmu->setGeometry(1, 1, 210, 28);
    pnlCloseSearchFmu = new TPanel(pnlLst, QStringLiteral("关闭"));
    pnlCloseSearchFmu->setGeometry(211, 1, 48, 28);
    MakeBtnPanel(pnlCloseSearchFmu);
    pnlCloseSearchFmu->setFontColor(colors::text);
    lstHerb = new QListWidget(pnlLst);
    lstHerb->setStyleSheet(DarkWidgetSheet());
    lstHerb->setGeometry(1, 30, 258, 184);
    pnlLst->hide();
    connect(edtSearchFmu, &QLineEdit::textChanged, this, &TCFFrm::SearchFmu);
    connect(pnlCloseSearchFmu, &TPanel::clicked, pnlLst, &QWidget::hide);
    connect(lstHerb, &QListWidget::itemDoubleClicked, this, [this] { lstHerbChoose(); });
    edtSearchFmu->installEventFilter(this);
    lstHerb->installEventFilter(this);

    pnlBar = new TPanel(this);
    pnlBar->setColor(colors::region);
    lblFee = new QLabel(QStringLiteral("￥"), pnlBar);
    SetTextColor(lblFee, colors::text);
    lblPrice = new QLabel(QStringLiteral("0"), pnlBar);
    lblPrice->setAlignment(Qt::AlignCenter);
    lblPrice->setStyleSheet(QStringLiteral("QLabel{border:1px solid rgb(201,203,205);"
                                           "border-radius:5px;color:white;}"));
    pnlSave = new TPanel(pnlBar, QStringLiteral("保存"));
    pnlPRT = new TPanel(pnlBar, QStringLiteral("打印"));
    for (TPanel *b : {pnlSave, pnlPRT}) {
        MakeBtnPanel(b);
        b->setFontColor(colors::text);
        b->resize(100, 28);
    }
    connect(pnlSave, &TPanel::clicked, this, &TCFFrm::saveClicked);
    connect(pnlPRT, &TPanel::clicked, this, &TCFFrm::printClicked);
}

void TCFFrm::Init()
{
    Clear();
}

void TCFFrm::resizeEvent(QResizeEvent *)
{
    pnlBar->setGeometry(0, height() - 50, width(), 50);
    sgFmu->setGeometry(10, 10, width() - 20, height() - 70);
    pnlPRT->move(width() - 110, 11);
    pnlSave->move(pnlPRT->x() - 110, 11);
    lblPrice->setGeometry(pnlSave->x() - 120, 11, 100, 28);
    lblFee->setGeometry(lblPrice->x() - 20, 11, 18, 28);
    SetPnlRgn(pnlSave);
    SetPnlRgn(pnlPRT);
}

void TCFFrm::Clear()
{
    m_rx.Clear();
    pnlLst->hide();
    Refresh();
}

QStringList TCFFrm::SetRows(const QList<rx::PatentRow> &rows)
{
    m_rx.Clear();
    QStringList left;
    for (int i = 0; i < rows.size(); ++i) {
        if (i >= PatentRx::kRows) {
            left.append(rows[i].name);
            continue;
        }
        rx::PatentRow row = rows[i];
        row.no = QString::number(i + 1);
        m_rx.row(i) = row;
    }
    Refresh();
    emit changed();
    return left;
}

void TCFFrm::Refresh()
{
    m_refreshing = true;
    for (int r = 0; r < PatentRx::kRows; ++r) {
        const PatentRow &p = m_rx.row(r);
        const QString cells[] = {p.no, p.name, p.dosage, p.unit, p.useway, p.fq, p.meal,
                                 p.qty, p.bigUnit, p.price, QString(), p.id};
        for (int c = 0; c < 12; ++c) {
            QTableWidgetItem *item = sgFmu->item(r, c);
            if (!item)
                sgFmu->setItem(r, c, item = new QTableWidgetItem);
            item->setText(cells[c]);
            Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (editable(c) && p.holds())
                f |= Qt::ItemIsEditable;
            item->setFlags(f);
        }
    }
    m_refreshing = false;
    CalaFee();
}

Money TCFFrm::CalaFee()
{
    const Money fee = m_rx.CalaFee();
    lblPrice->setText(fee.YuanText());
    emit changed();
    return fee;
}

void TCFFrm::SetOrd()
{
    m_rx.SetOrd();
    Refresh();
}

void TCFFrm::CellSelected(int row, int col)
{
    cbbUFQ->hide();
    cbbUFQ->clear();
    if (row < 0 || col < 0)
        return;
    sgFmu->setEditTriggers(editable(col) ? QAbstractItemView::AllEditTriggers
                                         : QAbstractItemView::NoEditTriggers);
    const QStringList items = dropItems(col);
    if (items.isEmpty() || !m_rx.row(row).holds())
        return;
    cbbUFQ->addItems(items);
    cbbUFQ->setCurrentText(sgFmu->item(row, col) ? sgFmu->item(row, col)->text() : QString());
    const QRect cell = sgFmu->visualItemRect(sgFmu->item(row, col));
    cbbUFQ->setGeometry(cell);
    cbbUFQ->show();
}

void TCFFrm::CellEdited(int row, int col)
{
    if (m_refreshing || row < 0)
        return;
    PatentRow &p = m_rx.row(row);
    const QString t = SafeRecordText(sgFmu->item(row, col)->text());
    switch (col) {
    case cDosage: p.dosage = t; break;
    case cUseway: p.useway = t; break;
    case cFq: p.fq = t; break;
    case cMeal: p.meal = t; break;
    case cQty: p.qty = t; break;
    default: return;
    }
    Refresh();
}

void TCFFrm::SearchFmu(const QString &text)
{
    lstHerb->clear();
    for (const TAliease *a : SearchPatents(m_ctx.catalogue, text))
        AddListItem(lstHerb, qs(a->name), kPatentClass, qs(a->id));
    pnlLst->show();
    pnlLst->raise();
}

void TCFFrm::lstHerbChoose()
{
    const QListWidgetItem *item = lstHerb->currentItem();
    const TAliease *a = item ? FindItem(m_ctx.catalogue, ItemId(item), kPatentClass) : nullptr;
    const int row = sgFmu->currentRow() < 0 ? 0 : sgFmu->currentRow();
    if (a && !m_rx.row(row).holds()) {
        if (m_rx.Choose(row, *a)) {
            pnlLst->hide();
        } else {
            m_ctx.Message(qs(a->name) + QStringLiteral("已在处方中"));
        }
    }
    SetOrd();
}

void TCFFrm::N1Click()
{
    const int row = sgFmu->currentRow();
    if (row < 0)
        return;
    m_rx.DelRow(row);
    Refresh();
}

bool TCFFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (watched == sgFmu && sgFmu->currentColumn() == cName && !k->text().isEmpty()
        && k->text().at(0).isPrint()) {
        const int row = sgFmu->currentRow();
        if (row >= 0 && !m_rx.row(row).holds()) {
            pnlLst->move(sgFmu->x(), sgFmu->y() + sgFmu->visualItemRect(sgFmu->item(row, cName)).bottom() + 24);
            pnlLst->show();
            pnlLst->raise();
            edtSearchFmu->setText(k->text());
            edtSearchFmu->setFocus();
        }
        return true;
    }
    if (watched == edtSearchFmu && (k->key() == Qt::Key_Down || enter)) {
        FocusList(lstHerb);
        return true;
    }
    if (watched == lstHerb && enter) {
        lstHerbChoose();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace hs
