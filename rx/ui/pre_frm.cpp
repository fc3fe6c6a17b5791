#include "rx/ui/pre_frm.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"
#include "app/ui/window_dragger.h"
#include "engine/knowledge_lookups.h"
#include "rx/core/catalogue.h"
#include "rx/core/rx_context.h"
#include "rx/core/rx_data.h"
#include "rx/ui/ope_mfrm.h"
#include "rx/ui/pre_frames.h"
#include "rx/ui/pre_mfrm.h"
#include "rx/ui/rx_widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>

#include <utility>

namespace hs {

using namespace rx;

namespace {

constexpr int kWidth = 1150;
constexpr int kHeight = 700;
constexpr int kLeft = 260;

QWidget *tilePage(QWidget *parent, std::array<TPreHerFra *, FormulaModel::kTiles> &tiles)
{
    auto *page = new QWidget(parent);
    FillBackground(page, colors::region);
    for (int i = 0; i < FormulaModel::kTiles; ++i) {
        auto *t = new TPreHerFra(page);
        t->index = i;
        t->move(10 + (i % 4) * 200, 10 + (i / 4) * 45);
        t->hide();
        tiles[static_cast<size_t>(i)] = t;
    }
    return page;
}

QWidget *usageBar(QWidget *parent, QComboBox **day, int dayFrom, const QString &dayText,
                  QComboBox **useway, QComboBox **fq, QComboBox **remark, QComboBox **decoction)
{
    auto *bar = new QWidget(parent);
    int x = 10;
    auto label = [&](const QString &t) {
        auto *l = new QLabel(t, bar);
        SetTextColor(l, colors::text);
        l->setGeometry(x, 5, 34, 30);
        x += 36;
    };
    auto combo = [&](QComboBox *c, int w) {
        c->setGeometry(x, 5, w, 30);
        x += w + 10;
    };
    label(QStringLiteral("剂数"));
    *day = MakeCombo(bar, DayItems(dayFrom), dayText);
    combo(*day, 60);
    label(QStringLiteral("用法"));
    *useway = MakeCombo(bar, UsewayItems(), QStringLiteral("口服"));
    combo(*useway, 80);
    *fq = MakeCombo(bar, FqItems(), FqItems().first());
    combo(*fq, 260);
    *remark = MakeCombo(bar, RemarkItems(), QStringLiteral("餐后"));
    combo(*remark, 80);
    *decoction = MakeCombo(bar, DecoctionItems(), QStringLiteral("不代煎"));
    combo(*decoction, 120);
    return bar;
}

HerbUsage usageOf(QComboBox *day, QComboBox *useway, QComboBox *fq, QComboBox *remark,
                  QComboBox *decoction)
{
    HerbUsage u;
    u.day = day->currentText();
    u.useway = useway->currentText();
    u.fq = fq->currentText();
    u.remark = remark->currentText();
    u.decoction = decoction->currentText();
    return u;
}

} // namespace

TPreFrm::TPreFrm(RxContext &ctx, TPre_mfrm &editor1, TPre_mfrm &editor2, TOpe_MFrm &order,
                 QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_ctx(ctx)
    , m_editor1(editor1)
    , m_editor2(editor2)
    , m_order(order)
    , m_model(ctx.catalogue)
{
    setWindowTitle(QStringLiteral("治疗方剂"));
    resize(kWidth, kHeight);
    FillBackground(this, colors::region);

    pnlTitle = new TPanel(this, QStringLiteral("方剂"));
    pnlTitle->setColor(colors::dialog);
    pnlTitle->setFontColor(colors::text);
    pnlTitle->setPointSize(12);
    pnlTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnlClose = new TPanel(pnlTitle);
    pnlClose->setColor(colors::dialog);
    imgClose = new TClickLabel(pnlClose, QStringLiteral("✕"));
    imgClose->setAlignment(Qt::AlignCenter);
    SetTextColor(imgClose, colors::text);
    imgClose->setCursor(Qt::PointingHandCursor);
    connect(imgClose, &TClickLabel::clicked, this, &TPreFrm::imgCloseClick);
    m_dragger = new WindowDragger(this);
    m_dragger->watch(pnlTitle);

    pnlRelPreLst = new TPanel(this);
    pnlRelPreLst->setColor(colors::dialog);
    lblRelTit = new QLabel(QStringLiteral("参考方剂"), pnlRelPreLst);
    lblRelTit->setFont(fonts::uiFont(12));
    SetTextColor(lblRelTit, colors::text);
    for (int i = 0; i < 6; ++i) {
        auto *l = new TPanel(pnlRelPreLst);
        l->setHelpContext(i + 1);
        l->setColor(colors::dialog);
        l->setFontColor(colors::text);
        l->setCursor(Qt::PointingHandCursor);
        l->hide();
        connect(l, &TPanel::clicked, this, [this, i] { lblPreClick(i); });
        ArrLblPre[static_cast<size_t>(i)] = l;
    }
    pnlRelPreLst->hide();

    pgPR = new QTabWidget(this);
    pgPR->setObjectName(QStringLiteral("pgPR"));
    tsPre1 = new QWidget;
    FillBackground(tsPre1, colors::region);
    QWidget *tiles1 = tilePage(tsPre1, ArrHer);
    tiles1->setGeometry(0, 0, 820, 370);
    QWidget *bar1 = usageBar(tsPre1, &cbbDay, 1, QStringLiteral("6"), &cbbUseway, &cbbFQ,
                             &cbbRemark, &cbbDecoctionRoom);
    bar1->setObjectName(QStringLiteral("pnlUserway1"));
    bar1->setGeometry(0, 372, 820, 40);
    pnlAddjust = new TPanel(tsPre1);
    pnlAddjust->setColor(colors::region);
    lblPreAdjustTit = new QLabel(QStringLiteral("方剂加减"), pnlAddjust);
    lblPreAdjustTit->setGeometry(10, 0, 200, 24);
    SetTextColor(lblPreAdjustTit, colors::text);
    sbAdjust = new QScrollArea(pnlAddjust);
    sbAdjust->setFrameShape(QFrame::NoFrame);
    auto *rowsBox = new QWidget;
    FillBackground(rowsBox, colors::region);
    FillBackground(sbAdjust->viewport(), colors::region);
    for (int i = 0; i < FormulaModel::kRows; ++i) {
        auto *r = new TPreAdjustFra(rowsBox);
        r->index = i;
        r->hide();
        connect(r, &TPreAdjustFra::addClicked, this, [this](TPreAdjustFra *row) { AdjustClick(row->index); });
        ArrHerbAdjust[static_cast<size_t>(i)] = r;
    }
    sbAdjust->setWidget(rowsBox);
    pnlAddjust->hide();

    tsPre2 = new QWidget;
    FillBackground(tsPre2, colors::region);
    QWidget *tiles2 = tilePage(tsPre2, ArrHer_2);
    tiles2->setGeometry(0, 0, 820, 370);
    QWidget *bar2 = usageBar(tsPre2, &cbbDay1, 0, QStringLiteral("0"), &cbbUseway1, &cbbFQ1,
                             &cbbRemark1, &cbbDecoctionRoom1);
    bar2->setObjectName(QStringLiteral("pnlUserway2"));
    bar2->setGeometry(0, 372, 820, 40);

    tsAcu = new QWidget;
    FillBackground(tsAcu, colors::region);
    for (int i = 0; i < FormulaModel::kPoints; ++i) {
        auto *a = new TAcuFra(tsAcu);
        a->setGeometry(10 + (i % 4) * 200, 10 + (i / 4) * 35, 190, 30);
        a->hide();
        ArrAcu[static_cast<size_t>(i)] = a;
    }
    auto *wayLabel = new QLabel(QStringLiteral("用法"), tsAcu);
    wayLabel->setGeometry(10, 130, 40, 30);
    SetTextColor(wayLabel, colors::text);
    edtAcuUseway = new QLineEdit(tsAcu);
    edtAcuUseway->setGeometry(50, 130, 600, 30);

    pgPR->addTab(tsPre1, QStringLiteral("方剂 1"));
    pgPR->addTab(tsPre2, QStringLiteral("方剂 2"));
    pgPR->addTab(tsAcu, QStringLiteral("针灸"));

    for (auto *tiles : {&ArrHer, &ArrHer_2}) {
        const bool first = tiles == &ArrHer;
        for (TPreHerFra *t : *tiles) {
            connect(t, &TPreHerFra::dosageEdited, this, [this, first](TPreHerFra *tile, const QString &text) {
                m_model.SetTileDosage(first, tile->index, text);
                Refresh();
            });
        }
    }

    pnlBar = new TPanel(this);
    pnlBar->setColor(colors::region);
    for (TPanel *&b : m_border) {
        b = new TPanel(this);
        b->setColor(colors::border);
    }
    pnlSave = new TPanel(pnlBar, QStringLiteral("应用本方"));
    pnlHF = new TPanel(pnlBar, QStringLiteral("与方剂甲合方"));
    for (TPanel *b : {pnlSave, pnlHF}) {
        MakeBtnPanel(b);
        b->setFontColor(colors::text);
    }
    pnlHF->hide();
    connect(pnlSave, &TPanel::clicked, this, &TPreFrm::pnlSaveClick);
    connect(pnlHF, &TPanel::clicked, this, &TPreFrm::pnlHFClick);

    tmr1 = new QTimer(this);
    tmr1->setSingleShot(true);
    tmr1->setInterval(5);
    connect(tmr1, &QTimer::timeout, this, &TPreFrm::tmr1Timer);

    // Each control answers to its own name.
    const std::pair<QObject *, const char *> named[] = {
        { pnlTitle, "pnlTitle" }, { pnlClose, "pnlClose" }, { imgClose, "imgClose" },
        { pnlRelPreLst, "pnlRelPreLst" }, { cbbDay, "cbbDay" }, { cbbUseway, "cbbUseway" },
        { cbbFQ, "cbbFQ" }, { cbbRemark, "cbbRemark" }, { cbbDecoctionRoom, "cbbDecoctionRoom" },
        { cbbDay1, "cbbDay1" }, { cbbUseway1, "cbbUseway1" }, { cbbFQ1, "cbbFQ1" },
        { cbbRemark1, "cbbRemark1" }, { cbbDecoctionRoom1, "cbbDecoctionRoom1" },
        { pnlAddjust, "pnlAddjust" }, { edtAcuUseway, "edtAcuUseway" }, { pnlBar, "pnlBar" },
        { pnlSave, "pnlSave" }, { pnlHF, "pnlHF" }, { tmr1, "tmr1" },
    };
    for (const auto &[control, name] : named)
        control->setObjectName(QLatin1String(name));
    const auto nameAll = [](auto &controls, const char *prefix) {
        for (size_t i = 0; i < controls.size(); ++i)
            controls[i]->setObjectName(QLatin1String(prefix) + QString::number(i));
    };
    nameAll(ArrHer, "ArrHer");
    nameAll(ArrHer_2, "ArrHer_2_");
    nameAll(ArrHerbAdjust, "ArrHerbAdjust");
    nameAll(ArrAcu, "ArrAcu");
}

bool TPreFrm::acuShown() const
{
    return pgPR->isTabVisible(pgPR->indexOf(tsAcu));
}

bool TPreFrm::tab2Shown() const
{
    return pgPR->isTabVisible(pgPR->indexOf(tsPre2));
}

void TPreFrm::SetTabVisible(QWidget *tab, bool visible)
{
    pgPR->setTabVisible(pgPR->indexOf(tab), visible);
}

void TPreFrm::resizeEvent(QResizeEvent *)
{
    pnlTitle->setGeometry(0, 0, width(), 40);
    pnlClose->setGeometry(width() - 40, 0, 40, 40);
    imgClose->setGeometry(0, 0, 40, 40);
    const int left = pnlRelPreLst->isVisible() ? kLeft : 0;
    pnlRelPreLst->setGeometry(0, 40, kLeft, height() - 40);
    lblRelTit->setGeometry(15, 40, 230, 30);
    for (int i = 0; i < 6; ++i)
        ArrLblPre[static_cast<size_t>(i)]->setGeometry(15, 75 + i * 40, 230, 35);
    pnlBar->setGeometry(left, height() - 50, width() - left, 50);
    pgPR->setGeometry(left + 10, 45, width() - left - 20, height() - 100);
    pnlSave->setGeometry(pnlBar->width() - 130, 10, 120, 30);
    pnlHF->setGeometry(pnlSave->x() - 10 - 160, 10, 160, 30);
    SetPnlRgn(pnlSave);
    SetPnlRgn(pnlHF);
    m_border[0]->setGeometry(0, 40, 1, height() - 40);
    m_border[1]->setGeometry(width() - 1, 40, 1, height() - 40);
    m_border[2]->setGeometry(0, height() - 1, width(), 1);
    for (TPanel *b : m_border)
        b->raise();
    const int rowW = width() - left - 30;
    pnlAddjust->setGeometry(0, 414, rowW, std::max(60, tsPre1->height() - 414));
    sbAdjust->setGeometry(0, 24, rowW, pnlAddjust->height() - 24);
    sbAdjust->widget()->resize(rowW - 20, 5 + FormulaModel::kRows * 37);
    for (int i = 0; i < FormulaModel::kRows; ++i)
        ArrHerbAdjust[static_cast<size_t>(i)]->setGeometry(0, 5 + i * 37, rowW - 20, 35);
}

void TPreFrm::OpenSyndrome(const QString &synId, const QString &name, const QString &primaryId)
{
    SynId = synId;
    synName = name;
    PreType = 1;
    FromType = 1;
    PrimaryId = primaryId;
    m_model.age = m_ctx.Age();
    pnlTitle->setCaption(QStringLiteral("  ") + name.section(QLatin1Char(' '), 0, 0)
                         + QStringLiteral(" 方剂"));
    pnlRelPreLst->show();
    const QString combine = combineCaption ? combineCaption() : QString();
    pnlHF->setCaption(combine);
    pnlHF->setVisible(!combine.isEmpty());
    show();
    raise();
    tmr1->start();
}

void TPreFrm::OpenFormula(const FormulaOpen &o)
{
    PreType = 0;
    FromType = o.fromType;
    SynId = o.synId.isEmpty() ? QStringLiteral("0") : o.synId;
    synName = o.synName;
    preId = o.preId;
    m_model.preName = o.preName;
    m_model.preSubName = o.preSubName;
    m_model.gHerbIds = o.gHerbIds;
    m_model.gHerbIdsSub = o.gHerbIdsSub;
    acuIds = o.acuIds;
    acuUseway = o.acuUseway;
    PrimaryId = o.primaryId;
    m_model.age = m_ctx.Age();
    pnlTitle->setCaption(QStringLiteral("  治疗方剂"));
    pnlRelPreLst->hide();
    const QString combine = combineCaption ? combineCaption() : QString();
    pnlHF->setCaption(combine);
    pnlHF->setVisible(!combine.isEmpty());
    show();
    raise();
    tmr1->start();
}

void TPreFrm::Init()
{
    if (parentWidget()) {
        const QRect p = parentWidget()->geometry();
        move(p.x() + (p.width() - kWidth) / 2, p.y() + (p.height() - kHeight) / 2);
    }
    resize(kWidth, kHeight);
    SetTabVisible(tsPre2, false);
    SetTabVisible(tsAcu, false);
    resizeEvent(nullptr);
}

void TPreFrm::tmr1Timer()
{
    Init();
    if (PreType == 1)
        GetPreBySynId();
    else
        GetPreHerb();
    GetAcu();
    Refresh();
    SetPnlRgn(this);
}

void TPreFrm::GetPreBySynId()
{
    const QList<RefFormula> refs = m_ctx.data ? m_ctx.data->GetPreBySynId(SynId) : QList<RefFormula>();
    m_refLists.clear();
    for (int i = 0; i < 6; ++i) {
        TPanel *l = ArrLblPre[static_cast<size_t>(i)];
        const bool has = i < refs.size();
        l->setVisible(has);
        l->setCaption(has ? ShortRefName(refs[i].preName) : QString());
        l->setHint(has ? refs[i].herbIds : QString());
        m_refLists.append(has ? refs[i].herbIds : QString());
    }
    if (!refs.isEmpty())
        lblPreClick(0);
    ListAdjust(false);
}

void TPreFrm::lblPreClick(int index)
{
    for (int i = 0; i < 6; ++i) {
        TPanel *l = ArrLblPre[static_cast<size_t>(i)];
        l->setColor(i == index ? colors::btnRest : colors::dialog);
    }
    m_model.ClearPreItem(1);
    const QString list = m_refLists.value(index);
    ShowDropped(m_model.SetPreItem(list, {}));
    m_model.gHerbIds = list;
    m_model.preName = ArrLblPre[static_cast<size_t>(index)]->caption();
    Refresh();
}

QString TPreFrm::HerbsOf(const QString &id) const
{
    QString list = m_ctx.data ? m_ctx.data->GetPreHerbs(id) : QString();
    if (list.isEmpty())
        list = qs(GetherbIds(m_ctx.aliases, m_ctx.catalogue, id.toStdString()));
    return list;
}

void TPreFrm::GetPreHerb()
{
    m_model.pjAddTimes = 0;
    m_model.ClearPreItem(0);
    if (FromType == 1) {
        m_model.gHerbIds = HerbsOf(preId);
        if (!m_model.gHerbIds.isEmpty())
            ShowDropped(m_model.SetPreItem(m_model.gHerbIds, {}));
        pgPR->setCurrentWidget(tsPre1);
    } else {
        ShowDropped(m_model.SetPreItem(m_model.gHerbIds, {}));
        pgPR->setCurrentWidget(tsPre1);
        if (!m_model.gHerbIdsSub.isEmpty()) {
            ShowDropped(m_model.SetPreItemSub(m_model.gHerbIdsSub));
            SetTabVisible(tsPre2, true);
        }
    }
    m_model.SetAcu(acuIds);
    ListAdjust(true);
}

void TPreFrm::ListAdjust(bool onlyMatched)
{
    if (!m_ctx.data)
        return;
    const QString symIds = m_ctx.Visit().SymIds5();
    for (const AdjustData &a : m_ctx.data->GetAdjust(SynId, onlyMatched ? FromType : 1)) {
        QString sym = a.symName;
        if (onlyMatched) {
            sym = qs(GetPrAdjustSym(m_ctx.aliases, symIds.toStdString(), a.symId.toStdString()));
            if (sym.isEmpty())
                continue;
        }
        m_model.SetHerbAdjust(sym, HerbListNames(a.herIds), a.herIds, a.preId, a.preName, a.delHerb);
    }
}

void TPreFrm::GetAcu()
{
    if (PrimaryId.isEmpty() || SynId.isEmpty() || SynId == QStringLiteral("0") || !m_ctx.data)
        return;
    const QList<OpeItem> points = m_ctx.data->GetAcu(SynId, PrimaryId);
    if (points.isEmpty())
        return;
    m_model.points = points.mid(0, FormulaModel::kPoints);
    acuUseway.clear();
}

void TPreFrm::Refresh()
{
    auto fill = [](std::array<TPreHerFra *, FormulaModel::kTiles> &tiles,
                   const std::array<PreTile, FormulaModel::kTiles> &model) {
        for (size_t i = 0; i < tiles.size(); ++i) {
            TPreHerFra *t = tiles[i];
            const PreTile &p = model[i];
            t->setVisible(p.shown);
            t->lblName->setText(p.name);
            if (t->edtDosage->text() != p.dosage)
                t->edtDosage->setText(p.dosage);
            t->lblUnit->setText(p.unit);
        }
    };
    fill(ArrHer, m_model.tab1);
    fill(ArrHer_2, m_model.tab2);
    pgPR->setTabText(pgPR->indexOf(tsPre1), m_model.Caption1());
    if (m_model.Tab2Used())
        pgPR->setTabText(pgPR->indexOf(tsPre2), QStringLiteral("方剂2：") + m_model.Caption2());

    bool anyRow = false;
    for (size_t i = 0; i < ArrHerbAdjust.size(); ++i) {
        const AdjustRow &r = m_model.rows[i];
        TPreAdjustFra *f = ArrHerbAdjust[i];
        f->setVisible(r.shown);
        anyRow |= r.shown;
        f->lblSym->setText(r.sym + QStringLiteral("："));
        f->lblHerb->setText(r.herbNames);
        f->pnlAdd->setCaption(r.applied ? QStringLiteral("取消") : QStringLiteral("添加"));
        f->Layout();
    }
    pnlAddjust->setVisible(anyRow);

    for (int i = 0; i < FormulaModel::kPoints; ++i) {
        TAcuFra *a = ArrAcu[static_cast<size_t>(i)];
        const bool has = i < m_model.points.size();
        a->setVisible(has);
        a->id = has ? m_model.points[i].id : QString();
        a->lblName->setText(has ? m_model.points[i].name : QString());
    }
    SetTabVisible(tsAcu, !m_model.points.isEmpty());
    if (edtAcuUseway->text() != acuUseway)
        edtAcuUseway->setText(acuUseway);

    const QList<Finding> all = Findings(false);
    for (auto *tiles : {&ArrHer, &ArrHer_2}) {
        const auto &model = tiles == &ArrHer ? m_model.tab1 : m_model.tab2;
        for (size_t i = 0; i < tiles->size(); ++i) {
            QList<Finding> about;
            for (const Finding &f : SafetyChecker::About(all, model[i].id)) {
                if (f.needsConfirm())
                    about.append(f);
            }
            const int level = about.isEmpty() ? 0
                              : SafetyChecker::Worst(about) == Finding::Level::Warning ? 3 : 2;
            QString tip = SafetyChecker::Tooltip(about);
            const QString scaled = ScaledNote(model[i].adultDosage, m_model.age);
            if (!scaled.isEmpty())
                tip = scaled + (tip.isEmpty() ? QString() : QStringLiteral("\n") + tip);
            (*tiles)[i]->SetFinding(model[i].shown ? level : 0, tip);
            (*tiles)[i]->SetScaled(model[i].shown && !scaled.isEmpty());
        }
    }
}

QList<Finding> TPreFrm::Findings(bool withEditor1) const
{
    QList<SafetyHerb> herbs;
    const ScaledDoses scaled1 = m_model.Scaled1();
    for (const HerbItem &h : m_model.Items1())
        herbs.append({h.id, h.name, h.dosage, QStringLiteral("1"), scaled1.value(h.id).adult});
    if (tab2Shown()) {
        const ScaledDoses scaled2 = m_model.Scaled2();
        for (const HerbItem &h : m_model.Items2())
            herbs.append({h.id, h.name, h.dosage, QStringLiteral("2"), scaled2.value(h.id).adult});
    }
    if (withEditor1) {
        for (const SafetyHerb &h : m_editor1.SafetyHerbs()) {
            bool there = false;
            for (const SafetyHerb &o : herbs)
                there |= o.id == h.id;
            if (!there)
                herbs.append(h);
        }
    }
    return m_ctx.checker.Check(herbs, m_ctx.Visit(), m_ctx.Patient());
}

void TPreFrm::ShowDropped(const QStringList &dropped)
{
    if (!dropped.isEmpty())
        m_ctx.Message(QStringLiteral("方剂最多32味，以下药味未能加入：") + dropped.join(QStringLiteral("、")));
}

void TPreFrm::AdjustClick(int row)
{
    QStringList dropped;
    const auto r = m_model.AdjustClick(row, [this](const QString &id) { return HerbsOf(id); }, &dropped);
    if (r == FormulaModel::Adjust::Refused)
        m_ctx.Message(QStringLiteral("最多能添加两组"));
    ShowDropped(dropped);
    Refresh();
}

void TPreFrm::pnlSaveClick()
{
    const QString bad = m_model.ChkApply(tab2Shown());
    if (!bad.isEmpty()) {
        m_ctx.Message(bad);
        return;
    }
    if (!m_ctx.gate.Pass(Findings(false), m_ctx.confirm))
        return;
    const QString list1 = m_model.List1();
    if (!list1.isEmpty()) {
        m_editor1.Clear();
        m_editor1.SetUsage(usageOf(cbbDay, cbbUseway, cbbFQ, cbbRemark, cbbDecoctionRoom));
        m_editor1.SetHerbPre(list1, QStringLiteral("1"));
        m_editor1.MarkScaled(m_model.Scaled1());
        m_editor1.CalaFee();
    }
    const QString list2 = tab2Shown() ? m_model.List2() : QString();
    if (!list2.isEmpty()) {
        // Formula 2 gets its own dose count (that of formula 1 while it is "0")
        // and is shown, so that it is seen and saved.
        HerbUsage u = usageOf(cbbDay1, cbbUseway1, cbbFQ1, cbbRemark1, cbbDecoctionRoom1);
        if (DaysOf(u.day) == 0)
            u.day = cbbDay->currentText();
        m_editor2.Clear();
        m_editor2.SetUsage(u);
        m_editor2.SetHerbPre(list2, QStringLiteral("2"));
        m_editor2.MarkScaled(m_model.Scaled2());
        m_editor2.CalaFee();
        if (showEditor2)
            showEditor2();
    }
    if (acuShown()) {
        m_order.Clear();
        m_order.SetOpe(PointsRecord(m_model.points, edtAcuUseway->text(), m_ctx.catalogue));
        m_order.CalaFee();
    }
    if (!synName.isEmpty())
        emit syndromeApplied(SynId, synName.section(QLatin1Char('('), 0, 0));
    if (frontEditor1)
        frontEditor1();
    imgCloseClick();
}

void TPreFrm::pnlHFClick()
{
    const QString bad = m_model.ChkApply(false);
    if (!bad.isEmpty()) {
        m_ctx.Message(bad);
        return;
    }
    if (!m_ctx.gate.Pass(Findings(true), m_ctx.confirm))
        return;
    m_editor1.SetHerbPre(m_model.List1(), QStringLiteral("1"));
    m_editor1.MarkScaled(m_model.Scaled1());
    m_editor1.CalaFee();
    if (frontEditor1)
        frontEditor1();
    imgCloseClick();
}

void TPreFrm::imgCloseClick()
{
    // Nothing of this visit stays for the next opening.
    m_model.Reset();
    m_model.preName.clear();
    m_model.preSubName.clear();
    m_refLists.clear();
    SynId = QStringLiteral("0");
    synName.clear();
    preId.clear();
    acuIds.clear();
    acuUseway.clear();
    PrimaryId.clear();
    PreType = 0;
    for (TPanel *l : ArrLblPre)
        l->hide();
    edtAcuUseway->clear();
    SetTabVisible(tsAcu, false);
    SetTabVisible(tsPre2, false);
    pnlHF->hide();
    pnlRelPreLst->hide();
    resize(kWidth, kHeight);
    Refresh();
    hide();
}

} // namespace hs
