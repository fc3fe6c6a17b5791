#include "rx/ui/pre_mfrm.h"

#include "app/ui/chrome.h"
#include "app/ui/dark_sheet.h"
#include "app/ui/colors.h"
#include "app/ui/tpanel.h"
#include "engine/knowledge_lookups.h"
#include "rx/core/catalogue.h"
#include "rx/core/rx_context.h"
#include "rx/core/rx_data.h"
#include "rx/ui/herb_mod_fra.h"
#include "rx/ui/rx_widgets.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QToolTip>

namespace hs {

using namespace rx;

TPre_mfrm::TPre_mfrm(RxContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_rx(ctx.catalogue, QStringLiteral("1"))
{
    FillBackground(this, colors::region);
    sb = new QScrollArea(this);
    sb->setFrameShape(QFrame::NoFrame);
    m_box = new QWidget;
    FillBackground(m_box, colors::region);
    sb->setWidget(m_box);
    sb->setWidgetResizable(false);
    FillBackground(sb->viewport(), colors::region);

    pm = new QMenu(this);
    pm->setStyleSheet(DarkWidgetSheet());
    N1 = pm->addAction(QStringLiteral("全部删除"));
    connect(N1, &QAction::triggered, this, &TPre_mfrm::N1Click);
    m_box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_box, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pm->popup(m_box->mapToGlobal(p)); });

    for (int i = 0; i < HerbRx::kLines; ++i) {
        auto *line = new THerbModFra(m_box);
        line->index = i;
        line->setObjectName(QStringLiteral("herb%1").arg(i + 1));
        line->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(line, &QWidget::customContextMenuRequested, this,
                [this, line](const QPoint &p) { pm->popup(line->mapToGlobal(p)); });
        connect(line, &THerbModFra::nameKey, this, &TPre_mfrm::OpenSearch);
        connect(line, &THerbModFra::nameNavKey, this, [this](THerbModFra *, int key) {
            if (key == Qt::Key_Escape)
                pnlCloseSearchClick();
            else
                FocusList(lstHerb);
        });
        connect(line, &THerbModFra::nameEdited, this, [this](THerbModFra *l, const QString &t) {
            m_rx.SetName(l->index, t);
            Refresh();
        });
        // While the doctor types a dose the warning stays on the line; a box
        // would take the next keys. It is said once the edit is left.
        connect(line, &THerbModFra::dosageEdited, this, [this](THerbModFra *l, const QString &t) {
            m_rx.SetDosage(l->index, t);
            Refresh();
            ShowFindings(m_findings);
        });
        connect(line, &THerbModFra::dosageLeft, this, [this](THerbModFra *l) { WarnHeavy(l->index); });
        connect(line, &THerbModFra::dosageRefused, this, [](THerbModFra *l) {
            QToolTip::showText(l->edtDosage->mapToGlobal(QPoint(0, l->edtDosage->height())),
                               QStringLiteral("剂量必须大于0"), l->edtDosage);
        });
        connect(line, &THerbModFra::delClicked, this, [this](THerbModFra *l) {
            if (m_marked == l->index)
                m_marked = -1;
            m_rx.ClearLine(l->index);
            Refresh();
        });
        arrHerb[static_cast<size_t>(i)] = line;
    }

    pnlBar = new TPanel(this);
    pnlBar->setColor(colors::region);
    lblHint = new QLabel(QStringLiteral("提示：可直接输入方剂名开处方"), pnlBar);
    SetTextColor(lblHint, colors::dimText);
    edtFee = new QLineEdit(QStringLiteral("0"), pnlBar);
    edtFee->setReadOnly(true); // computed from the lines only
    edtFee->setAlignment(Qt::AlignCenter);
    edtFee->setObjectName(QStringLiteral("edtFee"));
    for (QLabel **l : {&m_lblFee, &m_lblDay, &m_lblUseway}) {
        *l = new QLabel(pnlBar);
        SetTextColor(*l, colors::text);
    }
    m_lblFee->setText(QStringLiteral("金额"));
    m_lblDay->setText(QStringLiteral("剂数"));
    m_lblUseway->setText(QStringLiteral("用法"));
    cbbDay = MakeCombo(pnlBar, DayItems(0), QStringLiteral("0"));
    cbbUseway = MakeCombo(pnlBar, UsewayItems(), QStringLiteral("口服"));
    cbbFQ = MakeCombo(pnlBar, FqItems(), FqItems().first());
    cbbRemark = MakeCombo(pnlBar, RemarkItems(), QStringLiteral("餐后"));
    cbbDecoctionRoom = MakeCombo(pnlBar, DecoctionItems(), QStringLiteral("不代煎"));
    for (QComboBox *c : {cbbDay, cbbUseway, cbbFQ, cbbRemark, cbbDecoctionRoom}) {
        connect(c, &QComboBox::currentTextChanged, this, [this, c](const QString &t) {
            if (m_refreshing)
                return;
            const QString safe = SafeRecordText(t);
            if (safe != t)
                c->setCurrentText(safe);
            HerbUsage &u = m_rx.usage;
            QString *field = c == cbbDay         ? &u.day
                             : c == cbbUseway    ? &u.useway
                             : c == cbbFQ        ? &u.fq
                             : c == cbbRemark    ? &u.remark
                                                 : &u.decoction;
            *field = safe;
            if (c == cbbDay)
                CalaFee();
        });
    }

    pnlSearch = new TPanel(this);
    pnlSearch->setStyleSheet(DarkWidgetSheet()); // the search pop-up in the dark look
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    pnlSearch->setColor(colors::border);
    pnlSearch->resize(250, 240);
    edtSearch = new QLineEdit(pnlSearch);
    edtSearch->setGeometry(1, 1, 200, 28);
    pnlCloseSearch = new TPanel(pnlSearch, QStringLiteral("关闭"));
    pnlCloseSearch->setGeometry(201, 1, 48, 28);
    MakeBtnPanel(pnlCloseSearch);
    pnlCloseSearch->setFontColor(colors::text);
    lstHerb = new QListWidget(pnlSearch);
    lstHerb->setGeometry(1, 30, 248, 209);
    lstHerb->setObjectName(QStringLiteral("lstHerb"));
    pnlSearch->hide();
    connect(edtSearch, &QLineEdit::textChanged, this, &TPre_mfrm::SearchHerb);
    connect(pnlCloseSearch, &TPanel::clicked, this, &TPre_mfrm::pnlCloseSearchClick);
    connect(lstHerb, &QListWidget::itemDoubleClicked, this, [this] { lstHerbChoose(); });
    edtSearch->installEventFilter(this);
    lstHerb->installEventFilter(this);
}

void TPre_mfrm::Init(const QString &number)
{
    m_rx = HerbRx(m_ctx.catalogue, number);
    for (THerbModFra *l : arrHerb) {
        l->init();
        l->ord = number;
    }
    Clear();
}

void TPre_mfrm::Clear()
{
    m_rx.Clear();
    m_warned.fill(QString());
    m_marked = -1;
    m_lastKey.clear();
    pnlSearch->hide();
    lstHerb->clear();
    Refresh();
}

void TPre_mfrm::resizeEvent(QResizeEvent *)
{
    pnlBar->setGeometry(0, height() - 50, width(), 50);
    sb->setGeometry(0, 0, width(), height() - 50);
    const int top = 10;
    lblHint->setGeometry(10, top, 220, 30);
    int x = width() - 10;
    auto place = [&](QWidget *w, int wd) {
        x -= wd;
        w->setGeometry(x, top, wd, 30);
        x -= 8;
    };
    place(cbbDecoctionRoom, 110);
    place(cbbRemark, 100); // "饭后温服" of a stored visit shows whole
    place(cbbFQ, 240);
    place(cbbUseway, 70);
    place(m_lblUseway, 30);
    place(cbbDay, 60);
    place(m_lblDay, 30);
    place(edtFee, 70);
    place(m_lblFee, 30);
    LayoutLines();
}

void TPre_mfrm::LayoutLines()
{
    int shown = 0;
    for (THerbModFra *l : arrHerb) {
        if (!m_rx.line(l->index).shown)
            continue;
        l->move(10 + (shown % 4) * (THerbModFra::kWidth + 10),
                10 + (shown / 4) * (THerbModFra::kHeight + 10));
        ++shown;
    }
    const int rows = (shown + 3) / 4;
    m_box->resize(10 + 4 * (THerbModFra::kWidth + 10), 10 + rows * (THerbModFra::kHeight + 10));
}

void TPre_mfrm::Refresh()
{
    m_refreshing = true;
    for (THerbModFra *l : arrHerb) {
        const HerbLine &h = m_rx.line(l->index);
        l->setVisible(h.shown);
        l->SetTexts(h.name, h.dosage);
        l->lblUnit->setCaption(h.unit.isEmpty() ? QStringLiteral("g") : h.unit);
        l->SetMarked(l->index == m_marked);
        if (h.missing)
            l->SetFinding(2, QStringLiteral("本诊所目录中没有此药，未能按目录计价"), QString());
    }
    const HerbUsage &u = m_rx.usage;
    cbbDay->setCurrentText(u.day);
    cbbUseway->setCurrentText(u.useway);
    cbbFQ->setCurrentText(u.fq);
    cbbRemark->setCurrentText(u.remark);
    cbbDecoctionRoom->setCurrentText(u.decoction);
    m_refreshing = false;
    LayoutLines();
    edtFee->setText(m_rx.CalaFee().YuanText());
    emit changed();
    emit herbsChanged();
}

Money TPre_mfrm::CalaFee()
{
    const Money fee = m_rx.CalaFee();
    edtFee->setText(fee.YuanText());
    emit changed();
    return fee;
}

void TPre_mfrm::SetUsage(const HerbUsage &usage)
{
    HerbUsage u = usage;
    for (QString *s : {&u.day, &u.useway, &u.fq, &u.remark, &u.decoction})
        *s = SafeRecordText(*s);
    m_rx.usage = u;
    Refresh();
}

void TPre_mfrm::WarnHeavy(int i)
{
    const HerbLine &h = m_rx.line(i);
    if (h.name.isEmpty() || !HerbRx::IsHeavyDose(h.dosage)) {
        m_warned[static_cast<size_t>(i)].clear();
        return;
    }
    // Once per dose: leaving the edit again without a change says nothing new.
    const QString said = h.name + QLatin1Char('|') + h.dosage;
    if (m_warned[static_cast<size_t>(i)] == said)
        return;
    m_warned[static_cast<size_t>(i)] = said;
    m_ctx.Message(HeavyDoseText(h.name));
}

QString TPre_mfrm::HeavyDoseText(const QString &name)
{
    return QStringLiteral("注意") + name + QStringLiteral("使用剂量");
}

HerbAddReport TPre_mfrm::SetHerbPre(const QString &list, const QString &)
{
    const QList<HerbItem> items = ParseHerbList(list);
    const HerbAddReport r = m_rx.SetHerbPre(items);
    Refresh();
    for (const HerbItem &h : items) {
        for (int i = 0; i < HerbRx::kLines; ++i) {
            if (m_rx.line(i).id == h.id && !r.alreadyThere.contains(h.name))
                WarnHeavy(i);
        }
    }
    if (!r.notAdded.isEmpty())
        m_ctx.Message(QStringLiteral("处方最多32味，以下药味未能加入：")
                      + r.notAdded.join(QStringLiteral("、")));
    return r;
}

void TPre_mfrm::SetHerbRcd(const QString &record)
{
    const QStringList missing = m_rx.SetHerbRcd(record);
    Refresh();
    for (int i = 0; i < HerbRx::kLines; ++i)
        WarnHeavy(i);
    if (!missing.isEmpty()) {
        m_ctx.Message(QStringLiteral("以下药品已不在本诊所目录中，已按原记录保留：")
                      + missing.join(QStringLiteral("、")));
    }
}

QString TPre_mfrm::GetSQL1(const QString &) const
{
    return m_rx.GetSQL1();
}

QString TPre_mfrm::ChkDosage() const
{
    return m_rx.ChkDosage();
}

bool TPre_mfrm::ChkHerb() const
{
    return m_rx.ChkHerb();
}

QList<SafetyHerb> TPre_mfrm::SafetyHerbs() const
{
    QList<SafetyHerb> herbs;
    for (int i = 0; i < HerbRx::kLines; ++i) {
        const HerbLine &l = m_rx.line(i);
        if (l.hasHerb())
            herbs.append({l.id, l.name, l.dosage, m_rx.number(), l.adultDosage});
    }
    return herbs;
}

void TPre_mfrm::MarkScaled(const ScaledDoses &scaled)
{
    m_rx.MarkScaled(scaled);
    emit herbsChanged();
}

void TPre_mfrm::ShowFindings(const QList<Finding> &all)
{
    m_findings = all;
    for (THerbModFra *l : arrHerb) {
        const HerbLine &h = m_rx.line(l->index);
        if (!h.hasHerb()) {
            l->SetFinding(0, {}, {});
            continue;
        }
        QList<Finding> about = SafetyChecker::About(all, h.id);
        QString note;
        QList<Finding> shown;
        for (const Finding &f : about) {
            if (f.kind == Finding::Kind::Decoction)
                note = f.text;
            else
                shown.append(f);
        }
        QString tip = SafetyChecker::Tooltip(shown);
        const QString scaled = ScaledNote(h.adultDosage, m_ctx.Age());
        if (!scaled.isEmpty()) {
            tip = scaled + (tip.isEmpty() ? QString() : QStringLiteral("\n") + tip);
            note = note.isEmpty() ? QStringLiteral("儿量") : note + QStringLiteral(" 儿量");
        }
        int level = shown.isEmpty() ? (note.isEmpty() ? 0 : 1)
                                    : (SafetyChecker::Worst(shown) == Finding::Level::Warning ? 3 : 2);
        if (HerbRx::IsHeavyDose(h.dosage)) {
            tip = HeavyDoseText(h.name) + (tip.isEmpty() ? QString() : QStringLiteral("\n") + tip);
            level = std::max(level, 2);
        }
        if (h.missing) {
            tip = QStringLiteral("本诊所目录中没有此药，未能按目录计价")
                  + (tip.isEmpty() ? QString() : QStringLiteral("\n") + tip);
            level = std::max(level, 2);
        }
        l->SetFinding(level, tip, note);
    }
}

void TPre_mfrm::OpenSearch(THerbModFra *line, const QString &typed)
{
    // A line holding a herb is marked: the next herb chosen replaces it.
    m_marked = m_rx.line(line->index).hasHerb() ? line->index : -1;
    Refresh();
    const QPoint at = line->mapTo(this, QPoint(0, line->height()));
    pnlSearch->move(std::min(at.x(), std::max(0, width() - pnlSearch->width())),
                    std::min(at.y(), std::max(0, height() - pnlSearch->height())));
    pnlSearch->show();
    pnlSearch->raise();
    edtSearch->setText(typed);
    edtSearch->setCursorPosition(int(typed.size()));
    edtSearch->setFocus();
}

void TPre_mfrm::SearchHerb(const QString &text)
{
    const QString key = SearchKey(text);
    if (key == m_lastKey)
        return;
    lstHerb->clear();
    m_lastKey = key;
    if (key.isEmpty()) {
        pnlSearch->hide();
        return;
    }
    const rx::HerbSearch found = rx::SearchHerb(m_ctx.catalogue, m_ctx.aliases, key);
    for (const TAliease *h : found.herbs)
        AddListItem(lstHerb, qs(h->name), kHerbClass, qs(h->id));
    if (!found.herbs.isEmpty())
        AddListItem(lstHerb, QStringLiteral("----------------------------"), {}, {});
    for (const TAliease *f : found.formulas)
        AddListItem(lstHerb, qs(f->name), kTreatmentClass, qs(f->id));
    pnlSearch->show();
    pnlSearch->raise();
}

void TPre_mfrm::lstHerbChoose()
{
    QListWidgetItem *item = lstHerb->currentItem();
    if (!item || ItemClass(item).isEmpty())
        return;
    const QString id = ItemId(item);
    if (ItemClass(item) == kTreatmentClass) {
        // A formula: its herbs from the local file, else the knowledge catalogue,
        // else the alias list.
        QString list = m_ctx.data ? m_ctx.data->GetPreHerbs(id) : QString();
        if (list.isEmpty())
            list = qs(GetherbIds(m_ctx.aliases, m_ctx.catalogue, id.toStdString()));
        if (list.isEmpty())
            m_ctx.Message(QStringLiteral("没有找到该方剂的药物组成"));
        else
            SetHerbPre(list, m_rx.number());
    } else if (const TAliease *herb = FindItem(m_ctx.catalogue, id, kHerbClass)) {
        if (m_marked >= 0 && m_rx.line(m_marked).hasHerb()) {
            if (!m_rx.ReplaceLine(m_marked, *herb))
                m_ctx.Message(qs(herb->name) + QStringLiteral("已在处方中"));
            else
                WarnHeavy(m_marked);
        } else if (m_rx.chkHerbId(id)) {
            m_ctx.Message(qs(herb->name) + QStringLiteral("已在处方中"));
        } else {
            SetHerbPre(JoinHerbList({{id, qs(herb->name), qs(herb->dosage), QStringLiteral("g")}}),
                       m_rx.number());
        }
    }
    m_marked = -1;
    pnlCloseSearchClick();
    Refresh();
    FocusFreeLine();
}

void TPre_mfrm::FocusFreeLine()
{
    const int i = m_rx.GetHerb();
    Refresh();
    if (i >= 0 && arrHerb[static_cast<size_t>(i)]->isVisible())
        arrHerb[static_cast<size_t>(i)]->edtName->setFocus();
}

void TPre_mfrm::pnlCloseSearchClick()
{
    pnlSearch->hide();
    lstHerb->clear();
    m_lastKey.clear();
    if (m_marked >= 0) {
        m_marked = -1;
        Refresh();
    }
}

void TPre_mfrm::N1Click()
{
    Clear();
}

bool TPre_mfrm::eventFilter(QObject *watched, QEvent *event)
{
    if (HandleSearchKey(watched, event, edtSearch, lstHerb, [this] { pnlCloseSearchClick(); },
                        [this] { lstHerbChoose(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace hs
