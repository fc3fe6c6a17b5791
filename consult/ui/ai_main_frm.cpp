#include "consult/ui/ai_main_frm.h"

#include "data/text/engine_text.h"
#include "data/log/log_categories.h"

#include "app/core/app_env.h"
#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/icons.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"
#include "consult/core/patient_sex.h"
#include "consult/core/sym_search.h"
#include "consult/core/symptom_options.h"
#include "consult/ui/complaint_frm.h"
#include "consult/ui/sel_sym_fra.h"
#include "consult/ui/sym_option_frm.h"
#include "consult/ui/syn_frm.h"
#include "consult/ui/tongue_painter.h"
#include "consult/ui/tongue_pic_frm.h"
#include "data/db/set_ini.h"
#include "engine/diagnosis_codes.h"
#include "engine/diagnosis_run.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QScrollBar>


namespace hs {

using consult::ChipRow;
using consult::SelSym;
using consult::SelSymModel;

namespace {

constexpr int kTitleWidth = 100;
constexpr int kBoxWidth = 100;
constexpr int kListWidth = 260;

const ChipRow kRows[] = {ChipRow::Disease, ChipRow::Sym, ChipRow::Tongue, ChipRow::Pulse,
    ChipRow::Diagnosis};

} // namespace

TAiMainFrm::TAiMainFrm(TMainWinFrm &mw, QWidget *parent)
    : QWidget(parent), m_mw(mw), m_herbs(mw.env().db)
{
    setObjectName(QStringLiteral("AiMainFrm"));
    FillBackground(this, colors::region);
    m_model.setAliases(&mw.session().LstAliases);

    pnlTitle = new TPanel(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setColor(colors::dialog);
    pnlTitle->setFontColor(colors::text);
    pnlTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnlTitle->setPointSize(12);
    pnlTitle->setBold(true);
    pnlComplaint = new TPanel(pnlTitle, QStringLiteral("识别"));
    pnlComplaint->setObjectName(QStringLiteral("pnlComplaint"));
    pnlComplaint->setHint(QStringLiteral("粘贴或输入主诉，识别其中的症状、舌象、脉象和病名"));
    pnlComplaint->setFontColor(colors::text);
    MakeBtnPanel(pnlComplaint);
    connect(pnlComplaint, &TPanel::clicked, this, &TAiMainFrm::pnlComplaintClick);

    pnlHint1 = new TPanel(this, QStringLiteral("  提示：可选择(点击)一个 症状或病名 作为主症进行辩证调理"));
    pnlHint1->setObjectName(QStringLiteral("pnlHint1"));
    pnlHint1->setColor(QColor(0x3A, 0x36, 0x2E));
    pnlHint1->setFontColor(colors::highlight);
    pnlHint1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    chkHint = new QCheckBox(QStringLiteral("不再提示"), pnlHint1);
    chkHint->setObjectName(QStringLiteral("chkHint"));
    chkHint->setStyleSheet(QStringLiteral("QCheckBox { color: #96969c; }"));
    connect(chkHint, &QCheckBox::clicked, this, &TAiMainFrm::chkHintClick);

    sbRows = new QScrollArea(this);
    sbRows->setFrameShape(QFrame::NoFrame);
    sbRows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbRows->setWidgetResizable(false);
    pnlRows = new QWidget;
    FillBackground(pnlRows, colors::region);
    sbRows->setWidget(pnlRows);
    FillBackground(sbRows->viewport(), colors::region);
    connect(sbRows->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceHint(); });

    const QString titles[] = {QStringLiteral("疾病："), QStringLiteral("病史："),
        QStringLiteral("舌象："), QStringLiteral("脉象："), QStringLiteral("诊断/辩证：")};
    const char *rowNames[] = {"gbDisease", "gbSym", "gbTongue", "gbPulse", "gbDiagnosis"};
    const char *panelNames[] = {"pnlDisease", "pnlSym", "pnlTongue", "pnlPulse", "pnlDiagnosis"};
    TPanel **rows[] = {&gbDisease, &gbSym, &gbTongue, &gbPulse, &gbDiagnosis};
    QWidget **panels[] = {&pnlDisease, &pnlSym, &pnlTongue, &pnlPulse, &pnlDiagnosis};
    for (int r = 0; r < consult::kChipRowCount; ++r) {
        auto *gb = new TPanel(pnlRows);
        gb->setObjectName(QLatin1String(rowNames[r]));
        gb->setColor(colors::region);
        auto *title = new QLabel(titles[r], gb);
        title->setObjectName(QStringLiteral("lblTitle"));
        title->setFont(fonts::uiFont(12));
        SetTextColor(title, colors::dimText);
        title->move(10, 12);
        auto *pnl = new QWidget(gb);
        pnl->setObjectName(QLatin1String(panelNames[r]));
        *rows[r] = gb;
        *panels[r] = pnl;
        const ChipRow row = kRows[r];
        QList<TSelSymFra *> &pool = Pool(row);
        for (int i = 0; i < SelSymModel::SlotCount(row); ++i) {
            auto *chip = new TSelSymFra(pnl);
            chip->setDeleteMenu(true);
            chip->hide();
            connect(chip, &TSelSymFra::deleteClicked, this, &TAiMainFrm::N2Click);
            connect(chip, &TSelSymFra::followUpClicked, this, &TAiMainFrm::SelectOption);
            connect(chip, &TSelSymFra::pictureClicked, this, &TAiMainFrm::ShowTonguePicture);
            if (row == ChipRow::Sym || row == ChipRow::Disease)
                connect(chip, &TSelSymFra::nameClicked, this, &TAiMainFrm::lblAIClick);
            else if (row == ChipRow::Diagnosis)
                connect(chip, &TSelSymFra::nameClicked, this, &TAiMainFrm::lblPreJFClick);
            pool << chip;
        }
    }

    auto makeBox = [this](QWidget *parent, const char *name, const QString &hint) {
        auto *box = new QLineEdit(parent);
        box->setObjectName(QLatin1String(name));
        box->setPlaceholderText(hint);
        box->setFont(fonts::uiFont(11));
        box->setFrame(false);
        box->setStyleSheet(QStringLiteral(
            "QLineEdit { background: #4f4f4f; color: white; border-radius: 4px; padding: 2px 4px; }"));
        box->resize(kBoxWidth, 28);
        box->installEventFilter(this);
        return box;
    };
    edtSearch = makeBox(pnlSym, "edtSearch", QStringLiteral("输入汉字或拼音查询病/症/舌/脉"));
    edtSyn = makeBox(pnlDiagnosis, "edtSyn", QStringLiteral("输入汉字或拼音查询证候/诊断"));
    edtSearch->resize(280, 28);
    edtSyn->resize(240, 28);
    connect(edtSearch, &QLineEdit::textChanged, this, &TAiMainFrm::edtSymNameChange);
    connect(edtSyn, &QLineEdit::textChanged, this, &TAiMainFrm::edtSynChange);

    pnlSearch = new TPanel(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    pnlSearch->setColor(colors::dialog);
    LstSym = new QListWidget(pnlSearch);
    LstSym->setObjectName(QStringLiteral("LstSym"));
    LstSym->setFont(fonts::uiFont(11));
    LstSym->setFrameShape(QFrame::NoFrame);
    LstSym->setStyleSheet(QStringLiteral(
        "QListWidget { background: #333333; color: white; } "
        "QListWidget::item:selected { background: #19315e; }"));
    LstSym->installEventFilter(this);
    connect(LstSym, &QListWidget::itemDoubleClicked, this, [this] { LstSymDblClick(); });
    lblCloseSrc = new TClickLabel(pnlSearch);
    lblCloseSrc->setPixmap(icons::closeCross(16, colors::text));
    lblCloseSrc->setFixedSize(16, 16);
    lblCloseSrc->setCursor(Qt::PointingHandCursor);
    connect(lblCloseSrc, &TClickLabel::clicked, this, &TAiMainFrm::lblCloseSrcClick);
    pnlSearch->hide();

    pnlHint = new TPanel(this);
    pnlHint->setObjectName(QStringLiteral("pnlHint"));
    pnlHint->setColor(colors::dialog);
    auto *hintTitle = new QLabel(QStringLiteral("提示："), pnlHint);
    hintTitle->setFont(fonts::uiFont(11));
    SetTextColor(hintTitle, colors::highlight);
    hintTitle->move(8, 10);
    Image2 = new TClickLabel(pnlHint);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(icons::closeCross(16, colors::text));
    Image2->setFixedSize(16, 16);
    Image2->setCursor(Qt::PointingHandCursor);
    connect(Image2, &TClickLabel::clicked, this, &TAiMainFrm::Image2Click);
    for (int i = 0; i < 8; ++i) {
        arrlblSym[i] = new TSelSymFra(pnlHint);
        arrlblSym[i]->setObjectName(QStringLiteral("SelSymFra_%1").arg(i));
        arrlblSym[i]->setCursor(Qt::PointingHandCursor);
        arrlblSym[i]->hide();
        connect(arrlblSym[i], &TSelSymFra::bodyClicked, this, &TAiMainFrm::AddSelSym_1);
    }
    pnlHint->hide();

    connect(&m_model, &SelSymModel::rowChanged, this, &TAiMainFrm::RefreshRow);
    connect(&m_model, &SelSymModel::rowChanged, this, &TAiMainFrm::RefreshHintSelection);
    Init();
}

TAiMainFrm::~TAiMainFrm() = default;

void TAiMainFrm::Init()
{
    SelSymCount = 0;
    for (ChipRow row : kRows)
        RefreshRow(row);
    SetEDTSearcPos();
    SetEDTSynPos();
}

void TAiMainFrm::setSynFrm(TSynFrm *syn)
{
    m_syn = syn;
    if (syn)
        connect(syn, &TSynFrm::autoRunSwitchedOn, this, [this] { Ai(GetPrimaryId()); });
}

QList<TSelSymFra *> &TAiMainFrm::Pool(ChipRow row)
{
    switch (row) {
    case ChipRow::Disease:
        return ArrDisease;
    case ChipRow::Sym:
        return ArrSelSym;
    case ChipRow::Tongue:
        return ArrTongue;
    case ChipRow::Pulse:
        return ArrPulse;
    case ChipRow::Diagnosis:
        break;
    }
    return ArrDiagnosis;
}

QWidget *TAiMainFrm::ChipPanel(ChipRow row)
{
    QWidget *panels[] = {pnlDisease, pnlSym, pnlTongue, pnlPulse, pnlDiagnosis};
    return panels[static_cast<int>(row)];
}

TPanel *TAiMainFrm::RowPanel(ChipRow row)
{
    TPanel *rows[] = {gbDisease, gbSym, gbTongue, gbPulse, gbDiagnosis};
    return rows[static_cast<int>(row)];
}

int TAiMainFrm::RowHeight(ChipRow row) const
{
    return m_rowHeight[static_cast<int>(row)];
}

void TAiMainFrm::RefreshRow(ChipRow row)
{
    const QList<SelSym> &chips = m_model.Chips(row);
    QList<TSelSymFra *> &pool = Pool(row);
    QWidget *pnl = ChipPanel(row);
    const int panelWidth = qMax(200, pnl->width());
    const int reserved = kBoxWidth;
    TSelSymFra *prev = nullptr;
    int bottom = 0;
    for (int i = 0; i < pool.size(); ++i) {
        TSelSymFra *frame = pool[i];
        if (i >= chips.size()) {
            frame->hide();
            continue;
        }
        const SelSym &chip = chips[i];
        if (frame->sym.id != chip.id || frame->sym.classId != chip.classId)
            frame->setObjectName(QStringLiteral("gb_%1").arg(++SelSymCount));
        frame->sym = chip;
        frame->slot = i;
        frame->setFollowUp(chip.childTag == QStringLiteral("1"));
        frame->setPicture(row == ChipRow::Tongue
            && QFileInfo::exists(consult::TonguePicturePath(m_mw.env().programDir, chip.name)));
        const bool comma = i + 1 < chips.size() && chip.childTag != QStringLiteral("1");
        frame->SetLabel(QLatin1Char(' ') + chip.name + (comma ? QStringLiteral("，") : QStringLiteral(" ")));
        frame->setShape(chip.main ? TSelSymFra::kMain : TSelSymFra::kNormal);
        frame->setNameColor(chip.main ? colors::highlight : colors::text);
        if (!prev) {
            frame->move(5, 10);
        } else {
            const int l = prev->x() + prev->width();
            const int t = prev->y();
            if (frame->width() + l > panelWidth - reserved)
                frame->move(5, t + prev->height() + 10);
            else
                frame->move(l + 2, t);
        }
        frame->show();
        prev = frame;
        bottom = frame->y() + frame->height();
    }
    int base = 1;
    if (row == ChipRow::Sym)
        base = 100;
    else if (row == ChipRow::Diagnosis)
        base = 50;
    else if (!chips.isEmpty())
        base = 65;
    if (row == ChipRow::Sym || row == ChipRow::Diagnosis) {
        QLineEdit *box = row == ChipRow::Sym ? edtSearch : edtSyn;
        if (row == ChipRow::Sym)
            SetEDTSearcPos();
        else
            SetEDTSynPos();
        bottom = qMax(bottom, box->y() + box->height());
    }
    m_rowHeight[static_cast<int>(row)] = bottom + 10 >= base ? bottom + 15 : base;
    LayoutRows();
}

void TAiMainFrm::LayoutRows()
{
    const int w = width();
    pnlTitle->setGeometry(0, 0, w, 36);
    pnlTitle->setCaption(QStringLiteral("  ") + m_mw.session().ShopName());
    pnlComplaint->setGeometry(w - 80, 4, 70, 28);
    int y = 36;
    if (!pnlHint1->isHidden()) {
        pnlHint1->setGeometry(0, y, w, 28);
        chkHint->adjustSize();
        chkHint->move(w - chkHint->width() - 10, (28 - chkHint->height()) / 2);
        y += 28;
    }
    sbRows->setGeometry(0, y, w, qMax(0, height() - y));
    const int inner = sbRows->viewport()->width();
    int top = 0;
    for (ChipRow row : kRows) {
        TPanel *gb = RowPanel(row);
        const int h = RowHeight(row);
        gb->setGeometry(0, top, inner, h);
        gb->findChild<QLabel *>(QStringLiteral("lblTitle"))->setVisible(h > 1);
        QWidget *pnl = ChipPanel(row);
        const int pw = qMax(200, inner - kTitleWidth);
        if (pnl->width() != pw) {
            pnl->setGeometry(kTitleWidth, 0, pw, h);
            // The width decides where lines wrap: lay the chips out again.
            QMetaObject::invokeMethod(this, [this, row] { RefreshRow(row); }, Qt::QueuedConnection);
        } else {
            pnl->setGeometry(kTitleWidth, 0, pw, h);
        }
        top += h + (h > 1 ? 1 : 0);
    }
    pnlRows->resize(inner, top);
    PlaceHint();
}

void TAiMainFrm::SetEDTSearcPos()
{
    const QList<SelSym> &chips = m_model.Chips(ChipRow::Sym);
    if (chips.isEmpty()) {
        edtSearch->move(15, 5);
        edtSyn->move(15, 5);
        PlaceHint();
        return;
    }
    TSelSymFra *last = ArrSelSym[static_cast<int>(chips.size()) - 1];
    int left = last->x() + last->width() + 5;
    int top = last->y() + last->height() - edtSearch->height();
    if (left + edtSearch->width() > pnlSym->width()) {
        left = 5;
        top = last->y() + last->height() + 10;
    }
    edtSearch->move(left, top);
    PlaceHint();
}

void TAiMainFrm::SetEDTSynPos()
{
    const QList<SelSym> &chips = m_model.Chips(ChipRow::Diagnosis);
    if (chips.isEmpty()) {
        edtSyn->move(15, 5);
        return;
    }
    TSelSymFra *last = ArrDiagnosis[static_cast<int>(chips.size()) - 1];
    int left = last->x() + last->width() + 5;
    int top = last->y();
    if (left + edtSyn->width() > pnlDiagnosis->width()) {
        left = 5;
        top = last->y() + last->height() + 10;
    }
    edtSyn->move(left, top);
}

void TAiMainFrm::edtSymNameChange()
{
    const std::string key = consult::SearchKey(edtSearch->text());
    if (key.empty()) {
        pnlSearch->hide();
        return;
    }
    LstSym->clear();
    m_hits.clear();
    m_listTag = 0;
    const QString sex = consult::PatientSexCode(m_mw.session().patient().gender);
    for (int i : consult::SearchSymptoms(m_mw.session().LstAliases, key, m_searchTag, sex)) {
        const TAliease &a = m_mw.session().LstAliases[static_cast<size_t>(i)];
        SelSym hit;
        hit.id = qs(a.id);
        hit.classId = qs(a.classId);
        hit.mutex = qs(a.mutex);
        hit.childTag = qs(a.childTag);
        hit.ids = qs(a.ids);
        hit.name = qs(a.name);
        m_hits.push_back(hit);
        LstSym->addItem(hit.name);
    }
    PlaceSearchList(edtSearch);
    ShowSearchList();
}

void TAiMainFrm::edtSynChange()
{
    if (!edtSyn->hasFocus())
        return;
    const std::string key = consult::SearchKey(edtSyn->text());
    if (key.empty()) {
        pnlSearch->hide();
        return;
    }
    LstSym->clear();
    m_hits.clear();
    m_listTag = 10;
    for (int i : consult::SearchDiagnoses(m_mw.session().LstAliases, key)) {
        const TAliease &a = m_mw.session().LstAliases[static_cast<size_t>(i)];
        SelSym hit;
        hit.id = qs(a.id);
        hit.classId = SelSymModel::DiagnosisClassOfType(a.types);
        hit.gender = QStringLiteral("3");
        hit.name = qs(a.name);
        m_hits.push_back(hit);
        LstSym->addItem(hit.name);
    }
    PlaceSearchList(edtSyn);
    ShowSearchList();
}

void TAiMainFrm::PlaceSearchList(QLineEdit *box)
{
    const QPoint at = box->mapTo(this, QPoint(0, box->height()));
    const int rows = qBound(1, LstSym->count(), 12);
    const int h = rows * 26 + 30;
    int left = at.x() + 138;
    if (left + kListWidth > width())
        left = qMax(0, width() - kListWidth);
    int top = at.y() + 2;
    if (top + h > height())
        top = qMax(0, height() - h);
    pnlSearch->setGeometry(left, top, kListWidth, h);
    lblCloseSrc->move(kListWidth - 22, 5);
    LstSym->setGeometry(2, 26, kListWidth - 4, h - 28);
}

void TAiMainFrm::ShowSearchList()
{
    pnlSearch->show();
    pnlSearch->raise();
}

void TAiMainFrm::lblCloseSrcClick()
{
    pnlSearch->hide();
    m_searchTag = 0;
    m_listTag = 0;
    edtSearch->clear();
    edtSyn->clear();
}

TAiMainFrm::AddResult TAiMainFrm::AddPicked(const SelSym &entry, bool diagnosisList, int tag)
{
    if (diagnosisList) {
        SelSym chip = entry;
        if (!chip.name.contains(QStringLiteral("[参考方案]")))
            chip.name += QStringLiteral(" [参考方案]");
        const AddResult r = m_model.AddSelSym(chip);
        if (r == AddResult::Full)
            m_mw.ShowMessage(SelSymModel::FullMessage(ChipRow::Diagnosis));
        return r;
    }
    ChipRow row = ChipRow::Sym;
    const AddResult r = m_model.AddSearchPick(entry, tag, &row);
    if (r == AddResult::Full)
        m_mw.ShowMessage(SelSymModel::FullMessage(row));
    return r;
}

void TAiMainFrm::LstSymDblClick()
{
    if (m_mw.session().patient().name.trimmed().isEmpty()) {
        m_mw.ShowMessage(QStringLiteral("未选择患者"));
        return;
    }
    const int i = LstSym->currentRow();
    if (i < 0 || i >= static_cast<int>(m_hits.size())) {
        Ai(GetPrimaryId());
        return;
    }
    const SelSym entry = m_hits[static_cast<size_t>(i)];
    if (m_listTag == 10) {
        AddPicked(entry, true, 0);
        pnlSearch->hide();
        edtSyn->clear();
        SetEDTSynPos();
        edtSyn->setFocus(); // the next diagnosis is typed straight away
        return;
    }
    const AddResult r = AddPicked(entry, false, m_searchTag);
    if (r == AddResult::Excluded || r == AddResult::Full || r == AddResult::Duplicate)
        return;
    LstSym->clear();
    m_hits.clear();
    pnlSearch->hide();
    edtSearch->clear();
    edtSearch->setFocus();
    GetSymHint(entry.id);
    AutoAi();
}

TAiMainFrm::AddResult TAiMainFrm::AddSelSym(const QString &classId, const QString &id,
    const QString &name, const QString &gender, bool makeMain)
{
    const AddResult r = m_model.AddSelSymById(classId, id, gender, makeMain, name);
    ChipRow row;
    if (r == AddResult::Full && SelSymModel::RowOfClass(classId, &row))
        m_mw.ShowMessage(SelSymModel::FullMessage(row));
    return r;
}

void TAiMainFrm::AddSelSym_1(TSelSymFra *option)
{
    if (!option)
        return;
    const SelSym o = option->sym;
    const AddResult r = m_model.AddSelSym_1(o, consult::PatientSexCode(m_mw.session().patient().gender));
    ChipRow row;
    switch (r) {
    case AddResult::Excluded:
    case AddResult::NoRow:
    case AddResult::Duplicate:
        return;
    case AddResult::SexConflict:
        m_mw.ShowMessage(QStringLiteral("性别与症状矛盾"));
        return;
    case AddResult::Full:
        if (SelSymModel::RowOfClass(o.classId, &row))
            m_mw.ShowMessage(SelSymModel::FullMessage(row));
        return;
    case AddResult::Added:
        if (o.classId == QStringLiteral("5") || o.classId == QStringLiteral("6")
            || o.classId == QStringLiteral("8"))
            m_searchTag = o.classId.toInt();
        break;
    case AddResult::Removed:
        break;
    }
    if (o.classId == QStringLiteral("0"))
        SetEDTSearcPos();
    AutoAi();
}

void TAiMainFrm::Del(ChipRow row, const QString &id)
{
    m_model.Del(row, id);
}

void TAiMainFrm::N2Click(TSelSymFra *chip)
{
    const QString c = chip->sym.classId;
    const QString id = chip->sym.id;
    ChipRow row;
    if (!SelSymModel::RowOfClass(c, &row))
        return;
    if (row == ChipRow::Diagnosis) {
        m_model.Del(row, id, c);
        SetEDTSynPos();
        return;
    }
    m_model.Del(row, id);
    SetEDTSearcPos();
    AutoAi();
}

void TAiMainFrm::lblAIClick(TSelSymFra *chip)
{
    ChipRow row;
    if (!SelSymModel::RowOfClass(chip->sym.classId, &row))
        return;
    if (!m_model.ToggleMain(row, chip->slot))
        return;
    AutoAi();
}

void TAiMainFrm::lblPreJFClick(TSelSymFra *chip)
{
    if (chip->sym.classId != QStringLiteral("10") || chip->sym.id == QStringLiteral("0"))
        return;
    QString name = chip->lblName->text().trimmed();
    name = name.section(QLatin1Char(' '), 0, 0);
    name.remove(QStringLiteral("，"));
    emit syndromeChipClicked(chip->sym.id, name);
}

void TAiMainFrm::AddSynChip(const QString &synId, const QString &name)
{
    QString shown = name;
    if (const qsizetype cut = shown.indexOf(QLatin1Char('[')); cut >= 0)
        shown = shown.left(cut);
    AddSelSym(QStringLiteral("10"), synId, shown.trimmed());
    SetEDTSynPos();
}

int TAiMainFrm::AddComplaintItems(const QList<SelSym> &items, const QList<SelSym> &removals)
{
    if (m_mw.session().patient().name.trimmed().isEmpty()) {
        m_mw.ShowMessage(QStringLiteral("未选择患者"));
        return 0;
    }
    const SelSymModel::ComplaintChanges c = m_model.AddComplaintItems(items, removals);
    SetEDTSearcPos();
    SetEDTSynPos();
    if (!c.refused.isEmpty())
        m_mw.ShowMessage(c.refused.join(QLatin1Char('\n')));
    if (c.symptoms)
        AutoAi();
    return c.changed;
}

void TAiMainFrm::SelectOption(TSelSymFra *chip)
{
    if (!m_hintWindow) {
        m_hintWindow = new TSymOptionFrm(m_mw.env().db, m_mw.env().cipher, true, window());
        m_hintWindow->CreateSelSym();
        WireOptions(m_hintWindow);
    }
    m_hintWindow->resize(600, 450);
    const QRect owner = window()->geometry();
    m_hintWindow->move(owner.center() - QPoint(300, 225));
    m_hintWindow->show();
    m_hintWindow->raise();
    m_hintWindow->Init();
    m_hintWindow->GetSymptomHint(chip->sym.name, chip->sym.id);
}

void TAiMainFrm::WireOptions(TSymOptionFrm *panel)
{
    panel->setModel(&m_model);
    connect(panel, &TSymOptionFrm::optionClicked, this, &TAiMainFrm::AddSelSym_1);
    connect(panel, &TSymOptionFrm::followUpClicked, this, &TAiMainFrm::SelectOption);
    connect(panel, &TSymOptionFrm::pictureClicked, this, &TAiMainFrm::ShowTonguePicture);
}

void TAiMainFrm::ShowTonguePicture(TSelSymFra *chip)
{
    if (!m_tonguePic)
        m_tonguePic = new TTonguePicFrm(m_mw.env().programDir, window());
    m_tonguePic->ShowTongue(chip->sym.name);
}

void TAiMainFrm::GetSymHint(const QString &id)
{
    pnlHint->hide();
    for (TSelSymFra *chip : arrlblSym)
        chip->hide();
    if (!m_mw.env().db || !m_mw.env().cipher)
        return;
    const consult::OptionRows rows = consult::LoadHintRow(*m_mw.env().db, *m_mw.env().cipher, id);
    int left = 60;
    int shown = 0;
    for (const consult::OptionRow &r : rows.rows) {
        if (shown >= 8)
            break;
        TSelSymFra *chip = arrlblSym[shown++];
        chip->sym = {};
        chip->sym.id = r.symId;
        chip->sym.name = r.name;
        chip->sym.gender = r.gender;
        chip->sym.classId = r.classId;
        chip->sym.mutex = r.mutex;
        chip->setFollowUp(false);
        chip->setPicture(false);
        chip->SetLabel(QLatin1Char(' ') + r.name + QLatin1Char(' '));
        chip->move(left, 5);
        chip->show();
        left += chip->width() + 5;
    }
    if (shown == 0)
        return;
    RefreshHintSelection();
    m_hintWidth = left + 30;
    pnlHint->show();
    PlaceHint();
    pnlHint->raise();
}

void TAiMainFrm::PlaceHint()
{
    // Under the symptom box wherever the box is now: chips added or removed,
    // the rows grown, the window resized or the rows scrolled.
    if (pnlHint->isHidden())
        return;
    const QPoint at = edtSearch->mapTo(this, QPoint(0, edtSearch->height()));
    const int w = qMax(m_hintWidth, pnlSym->width() - 50);
    pnlHint->setGeometry(10, at.y() + 5, qMin(w, width() - 20), 40);
    Image2->move(pnlHint->width() - 24, 12);
}

void TAiMainFrm::RefreshHintSelection()
{
    for (TSelSymFra *chip : arrlblSym) {
        if (chip->isHidden())
            continue;
        const bool selected = m_model.IsSelected(chip->sym.classId, chip->sym.id);
        chip->setShape(selected ? TSelSymFra::kSelected : TSelSymFra::kMain);
        chip->setOutline(selected ? colors::highlight : QColor());
    }
}

void TAiMainFrm::Image2Click()
{
    pnlHint->hide();
}

void TAiMainFrm::chkHintClick()
{
    if (!chkHint->isChecked())
        return;
    if (!SetIni(m_mw.env().dbDir()).write(QStringLiteral("SET"), QStringLiteral("AIHint"), QStringLiteral("1")))
        qCWarning(lcConsult) << "cannot keep the hint setting in db/set.ini";
    pnlHint1->hide();
    LayoutRows();
}

void TAiMainFrm::pnlComplaintClick()
{
    if (!m_complaint) {
        m_complaint = new TComplaintFrm(window());
        m_complaint->setSelectedTest([this](const SelSym &chip) {
            return m_model.IsSelected(chip.classId, chip.id);
        });
        connect(m_complaint, &TComplaintFrm::addRequested, this,
            [this](const QList<SelSym> &items, const QList<SelSym> &removals) {
                if (AddComplaintItems(items, removals) > 0)
                    m_complaint->accept();
            });
    }
    m_complaint->setAliases(&m_mw.session().LstAliases);
    m_complaint->show();
    m_complaint->raise();
}

void TAiMainFrm::ClearSym()
{
    m_model.ClearSym();
    pnlHint->hide();
    pnlSearch->hide();
    m_searchTag = 0;
    if (m_syn)
        m_syn->ClearResult();
    SetEDTSearcPos();
    SetEDTSynPos();
}

void TAiMainFrm::AutoAi()
{
    if (m_syn && !m_syn->chkAutoAI->isChecked())
        return;
    Ai(GetPrimaryId());
}

void TAiMainFrm::Ai(const QString &m)
{
    if (!m_syn)
        return;
    m_syn->ClearResult();
    m_syn->PrimaryId = m;
    diagnosis::DiagnosisRequest request;
    request.codes = m_model.GetCodeList();
    request.male = diagnosis::IsMale(m_mw.session().patient().gender.trimmed().toStdString());
    request.age = diagnosis::ReadAgeIfAny(m_mw.session().patient().age.trimmed().toStdString());
    request.mainId = m.trimmed().toStdString();
    const diagnosis::DiagnosisOutcome outcome = diagnosis::RunDiagnosis(m_mw.session().DiseaseStuc, request);
    if (!outcome.ran) {
        m_syn->SetPreGrpHeight();
        emit resultsShown();
        return;
    }
    SymIdsPre = qs(outcome.codeText);
    QStringList problems;
    const consult::HerbGroupPick groups = m_herbs.GetHerbGrp(m, SymIdsPre);
    for (const consult::OfferedGroup &g : groups.groups)
        m_syn->SetPre(g);
    problems << groups.faults;
    if (outcome.error) {
        qCWarning(lcConsult) << "diagnosis run ended on a data error:" << qs(outcome.error->message);
        problems << qs(outcome.error->message);
    } else {
        for (const TIll &ill : outcome.shown) {
            m_syn->SetName(ill.Id, qs(ill.Name), QString::number(ill.SymWeight),
                QString::number(ill.SymCount), ill.FromType, qs(ill.Pre), qs(ill.Tre),
                qs(ill.reference), QString::number(ill.AcuId), SymIdsPre, qs(ill.ModPreId));
        }
    }
    m_syn->SetPreGrpHeight();
    m_syn->SetPreTag();
    if (!problems.isEmpty()) {
        for (const QString &p : problems)
            qCWarning(lcConsult) << p;
        m_mw.ShowMessage(problems.join(QLatin1Char('\n')));
    }
    emit resultsShown();
}

void TAiMainFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // FormShow: the tip bar unless switched off, the clinic name in the title.
    const bool hideTip = SetIni(m_mw.env().dbDir()).aiHint() == QStringLiteral("1");
    pnlHint1->setVisible(!hideTip);
    LayoutRows();
}

void TAiMainFrm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutRows();
}

bool TAiMainFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == edtSearch || watched == edtSyn)) {
        auto *box = static_cast<QLineEdit *>(watched);
        box->setPlaceholderText(QString());
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == edtSearch || watched == edtSyn) {
        auto *box = static_cast<QLineEdit *>(watched);
        switch (key->key()) {
        case Qt::Key_Escape:
            lblCloseSrcClick();
            return true;
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!pnlSearch->isHidden() && LstSym->count() > 0) {
                LstSym->setFocus();
                LstSym->setCurrentRow(0);
                return true;
            }
            if (key->key() != Qt::Key_Down) {
                if (box == edtSearch && !edtSearch->text().isEmpty()
                    && !edtSearch->text().endsWith(QStringLiteral("，")))
                    edtSearch->setText(edtSearch->text() + QStringLiteral("，"));
                LstSym->setCurrentRow(-1);
                LstSymDblClick();
                return true;
            }
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == LstSym) {
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            LstSymDblClick();
            return true;
        case Qt::Key_Escape:
            lblCloseSrcClick();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace hs
