#include "consult/ui/complaint_frm.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tpanel.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>

namespace hs {

namespace {

QString categoryOf(const QString &classId)
{
    if (classId == QStringLiteral("5"))
        return QStringLiteral("舌象");
    if (classId == QStringLiteral("6"))
        return QStringLiteral("脉象");
    if (classId == QStringLiteral("8"))
        return QStringLiteral("疾病");
    if (classId == QStringLiteral("9"))
        return QStringLiteral("中医诊断");
    return QStringLiteral("症状");
}

// A row of the list: an item found (its index) or a denied one.
enum RowKind { kFound = 1, kDenied = 2 };
constexpr int kKindRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;

} // namespace

TComplaintFrm::TComplaintFrm(QWidget *parent) : TBaseFrm(parent)
{
    setObjectName(QStringLiteral("ComplaintFrm"));
    setWindowTitle(QStringLiteral("  识别主诉"));
    const QString dark = QStringLiteral("background: #2e2c2e; color: white; border: 1px solid #4f4f4f;");
    edtComplaint = new QPlainTextEdit(pnlBaseCenter);
    edtComplaint->setObjectName(QStringLiteral("edtComplaint"));
    edtComplaint->setPlaceholderText(QStringLiteral("粘贴或输入主诉，如：胃脘胀痛两周，嗳气频作，舌苔薄白，脉弦"));
    edtComplaint->setFont(fonts::uiFont(11));
    edtComplaint->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(dark));
    pnlRead = new TPanel(pnlBaseCenter, QStringLiteral("识别"));
    pnlRead->setObjectName(QStringLiteral("pnlRead"));
    pnlRead->setFontColor(colors::text);
    MakeBtnPanel(pnlRead);
    lstFound = new QListWidget(pnlBaseCenter);
    lstFound->setObjectName(QStringLiteral("lstFound"));
    lstFound->setFont(fonts::uiFont(11));
    lstFound->setStyleSheet(QStringLiteral("QListWidget { %1 }").arg(dark));
    lblUnplaced = new QLabel(pnlBaseCenter);
    lblUnplaced->setObjectName(QStringLiteral("lblUnplaced"));
    lblUnplaced->setWordWrap(true);
    lblUnplaced->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblUnplaced->setFont(fonts::uiFont(10));
    SetTextColor(lblUnplaced, colors::dimText);
    pnlAdd = new TPanel(pnlBaseCenter, QStringLiteral("添加"));
    pnlAdd->setObjectName(QStringLiteral("pnlAdd"));
    pnlAdd->setFontColor(colors::text);
    MakeBtnPanel(pnlAdd);
    connect(pnlRead, &TPanel::clicked, this, &TComplaintFrm::pnlReadClick);
    connect(pnlAdd, &TPanel::clicked, this, &TComplaintFrm::pnlAddClick);
    setClientSize(560, 520);
}

void TComplaintFrm::pnlReadClick()
{
    lstFound->clear();
    m_reading = {};
    if (!m_aliases || m_aliases->empty()) {
        lblUnplaced->setText(QStringLiteral("基础数据尚未读取，无法识别"));
        return;
    }
    m_reading = m_reader.Read(*m_aliases, edtComplaint->toPlainText());
    for (const consult::ComplaintReading::Item &item : m_reading.items) {
        QString text = QStringLiteral("%1：%2").arg(categoryOf(item.chip.classId), item.chip.name);
        if (!item.found.isEmpty() && item.found != item.chip.name)
            text += QStringLiteral("（原文：%1）").arg(item.found);
        auto *row = new QListWidgetItem(text, lstFound);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Checked);
        row->setData(kKindRole, kFound);
        row->setData(kIndexRole, int(&item - m_reading.items.constData()));
    }
    // What the text denies stands beside what it found; a chip it denies that
    // the consultation holds is offered for removal (ticked: the text says so).
    for (const consult::ComplaintReading::Item &item : m_reading.denied) {
        const bool held = m_selected && m_selected(item.chip);
        QString text = QStringLiteral("否认%1：%2").arg(categoryOf(item.chip.classId), item.chip.name);
        if (!item.found.isEmpty() && item.found != item.chip.name)
            text += QStringLiteral("（原文：%1）").arg(item.found);
        if (held)
            text += QStringLiteral(" —— 移除已选的【%1】").arg(item.chip.name);
        auto *row = new QListWidgetItem(text, lstFound);
        row->setForeground(held ? colors::highlight : colors::dimText);
        row->setData(kKindRole, kDenied);
        row->setData(kIndexRole, int(&item - m_reading.denied.constData()));
        if (held) {
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(Qt::Checked);
        } else {
            row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
        }
    }
    if (m_reading.items.isEmpty() && m_reading.unplaced.isEmpty() && m_reading.denied.isEmpty())
        lblUnplaced->setText(QStringLiteral("请先输入主诉"));
    else if (m_reading.unplaced.isEmpty())
        lblUnplaced->setText(QStringLiteral("全部识别"));
    else
        lblUnplaced->setText(QStringLiteral("未能识别：") + m_reading.unplaced.join(QStringLiteral("、")));
}

void TComplaintFrm::pnlAddClick()
{
    QList<consult::SelSym> items;
    QList<consult::SelSym> removals;
    for (int i = 0; i < lstFound->count(); ++i) {
        const QListWidgetItem *row = lstFound->item(i);
        if (!(row->flags() & Qt::ItemIsUserCheckable) || row->checkState() != Qt::Checked)
            continue;
        const int at = row->data(kIndexRole).toInt();
        if (row->data(kKindRole).toInt() == kFound && at < m_reading.items.size())
            items << m_reading.items[at].chip;
        else if (row->data(kKindRole).toInt() == kDenied && at < m_reading.denied.size())
            removals << m_reading.denied[at].chip;
    }
    if (items.isEmpty() && removals.isEmpty())
        return;
    emit addRequested(items, removals);
}

void TComplaintFrm::resizeEvent(QResizeEvent *event)
{
    TBaseFrm::resizeEvent(event);
    const int w = pnlBaseCenter->width();
    const int h = pnlBaseCenter->height();
    edtComplaint->setGeometry(10, 10, w - 20, 120);
    pnlRead->setGeometry(w - 90, 138, 80, 30);
    lstFound->setGeometry(10, 176, w - 20, h - 176 - 100);
    lblUnplaced->setGeometry(10, h - 96, w - 20, 50);
    pnlAdd->setGeometry(w - 90, h - 40, 80, 30);
    for (TPanel *b : {pnlRead, pnlAdd})
        SetPnlRgn(b);
}

} // namespace hs
