#include "consult/ui/sym_option_frm.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/icons.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"
#include "app/ui/window_dragger.h"
#include "consult/core/sel_sym_model.h"
#include "consult/ui/sel_sym_fra.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace hs {

TSymOptionFrm::TSymOptionFrm(TDMServer *db, const Cipher *cipher, bool floating, QWidget *parent)
    : QWidget(parent), m_db(db), m_cipher(cipher), m_floating(floating)
{
    if (floating) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        setObjectName(QStringLiteral("SymOptionHintFrm"));
    }
    FillBackground(this, floating ? colors::border : colors::region);
    pnlTitle = new TPanel(this, QStringLiteral("问诊提示"));
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setColor(colors::dialog);
    pnlTitle->setFontColor(colors::text);
    pnlTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnlTitle->setBold(true);
    imgClose = new TClickLabel(pnlTitle);
    imgClose->setPixmap(icons::closeCross(20, colors::text));
    imgClose->setFixedSize(20, 20);
    imgClose->setCursor(Qt::PointingHandCursor);
    connect(imgClose, &TClickLabel::clicked, this, &QWidget::hide);
    pnlTitle->setVisible(floating);
    if (floating) {
        m_dragger = new WindowDragger(this);
        m_dragger->watch(pnlTitle);
    }

    cbSelSym = new QScrollArea(this);
    cbSelSym->setFrameShape(QFrame::NoFrame);
    cbSelSym->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cbSelSym->setWidgetResizable(false);
    pnlOptions = new QWidget;
    FillBackground(pnlOptions, colors::region);
    cbSelSym->setWidget(pnlOptions);
    FillBackground(cbSelSym->viewport(), colors::region);

    tmr1 = new QTimer(this);
    tmr1->setSingleShot(true);
    tmr1->setInterval(10);
    connect(tmr1, &QTimer::timeout, this, [this] {
        Init();
        GetSymptom(className);
    });
}

void TSymOptionFrm::CreateSelSym()
{
    if (!ArrSelSym.isEmpty())
        return;
    for (int i = 0; i < kTitles; ++i) {
        arrLblSelSym[i] = new QLabel(pnlOptions);
        arrLblSelSym[i]->setObjectName(QStringLiteral("lblSelSymTitle%1").arg(i + 1));
    }
    for (int i = 0; i < kChips; ++i) {
        auto *chip = new TSelSymFra(pnlOptions);
        chip->setObjectName(QStringLiteral("SelSymFra_%1").arg(i + 1));
        chip->setCursor(Qt::PointingHandCursor);
        chip->hide();
        connect(chip, &TSelSymFra::bodyClicked, this, &TSymOptionFrm::optionClicked);
        connect(chip, &TSelSymFra::followUpClicked, this, &TSymOptionFrm::followUpClicked);
        connect(chip, &TSelSymFra::pictureClicked, this, &TSymOptionFrm::pictureClicked);
        ArrSelSym << chip;
    }
}

void TSymOptionFrm::Init()
{
    CreateSelSym();
    for (QLabel *t : arrLblSelSym) {
        t->setFont(fonts::uiFont(12));
        SetTextColor(t, colors::highlight);
        t->hide();
    }
    for (TSelSymFra *chip : ArrSelSym)
        chip->hide();
}

bool TSymOptionFrm::GetSymptom(const QString &category)
{
    CreateSelSym();
    className = category;
    m_hint = false;
    if (!m_db || !m_cipher) {
        Fill({});
        return false;
    }
    const consult::OptionRows rows = consult::LoadCategoryOptions(*m_db, *m_cipher, category);
    Fill(rows);
    return rows.ok;
}

bool TSymOptionFrm::GetSymptomHint(const QString &title, const QString &fid)
{
    CreateSelSym();
    m_hint = true;
    pnlTitle->setCaption(QStringLiteral("  【") + title.trimmed().remove(QStringLiteral("，"))
        + QStringLiteral("】问诊提示"));
    if (!m_db || !m_cipher) {
        Fill({});
        return false;
    }
    const consult::OptionRows rows = consult::LoadFollowUps(*m_db, *m_cipher, fid);
    Fill(rows);
    return rows.ok;
}

void TSymOptionFrm::Fill(const consult::OptionRows &rows)
{
    m_rows.clear();
    int titles = 0;
    int options = 0;
    for (const consult::OptionRow &r : rows.rows) {
        // A category beyond the panel's title and chip slots shows what fits.
        if (r.isTitle ? titles >= kTitles : options >= kChips)
            continue;
        (r.isTitle ? titles : options) += 1;
        m_rows << r;
    }
    LayoutOptions();
    emit filled();
}

void TSymOptionFrm::SetSelSym(TSelSymFra *chip, const consult::OptionRow &row, bool firstOfGroup)
{
    chip->sym = {};
    chip->sym.id = row.symId;
    chip->sym.name = row.name;
    chip->sym.classId = row.classId;
    chip->sym.gender = row.gender;
    chip->sym.mutex = row.mutex;
    chip->sym.childTag = row.childTag;
    chip->tongTag = row.tongTag;
    chip->setFollowUp(row.childTag == QStringLiteral("1") && !(m_hint && firstOfGroup));
    chip->setPicture(row.classId == QStringLiteral("5") && row.tongTag == QStringLiteral("1"));
    chip->setShape(TSelSymFra::kMain);
    chip->setOutline(row.classId == QStringLiteral("0") ? colors::text : QColor());
    chip->SetLabel(QLatin1Char(' ') + row.name + QLatin1Char(' '));
    chip->show();
}

void TSymOptionFrm::LayoutOptions()
{
    if (ArrSelSym.isEmpty())
        return;
    for (QLabel *t : arrLblSelSym)
        t->hide();
    for (TSelSymFra *chip : ArrSelSym)
        chip->hide();
    const int gap = m_hint ? 10 : 5;
    // The scroll box's width less its scroll bar: known at once after a resize.
    const int wrapWidth = qMax(200, cbSelSym->width() - cbSelSym->verticalScrollBar()->sizeHint().width());
    int t = 0;
    int c = 0;
    bool first = true;
    QLabel *lastTitle = nullptr;
    TSelSymFra *last = nullptr;
    int bottom = 1;
    for (const consult::OptionRow &r : m_rows) {
        if (r.isTitle) {
            QLabel *title = arrLblSelSym[t++];
            title->setText(r.title);
            title->adjustSize();
            title->move(10, last ? last->y() + last->height() + 10 : 1);
            title->show();
            lastTitle = title;
            first = true;
            bottom = title->y() + title->height();
            continue;
        }
        TSelSymFra *chip = ArrSelSym[c++];
        SetSelSym(chip, r, first);
        if (first || !last) {
            if (!lastTitle)
                chip->move(10, last ? last->y() + last->height() + gap : 10);
            else
                chip->move(lastTitle->x(), lastTitle->y() + lastTitle->height() + 5);
        } else {
            chip->move(last->x() + last->width() + gap, last->y());
            if (chip->x() + chip->width() + 20 > wrapWidth)
                chip->move(10, last->y() + last->height() + gap);
        }
        first = false;
        last = chip;
        bottom = qMax(bottom, chip->y() + chip->height());
    }
    pnlOptions->resize(qMax(100, wrapWidth), bottom + 10);
    if (m_model)
        RefreshSelection(*m_model);
}

void TSymOptionFrm::setModel(const consult::SelSymModel *model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (!model)
        return;
    connect(model, &consult::SelSymModel::rowChanged, this, [this] { RefreshSelection(*m_model); });
    RefreshSelection(*model);
}

void TSymOptionFrm::RefreshSelection(const consult::SelSymModel &model)
{
    for (TSelSymFra *chip : ArrSelSym) {
        if (chip->isHidden())
            continue;
        const bool selected = model.IsSelected(chip->sym.classId, chip->sym.id);
        chip->setShape(selected ? TSelSymFra::kSelected : TSelSymFra::kMain);
        if (chip->sym.classId == QStringLiteral("0"))
            chip->setOutline(selected ? colors::highlight : colors::text);
        else
            chip->setOutline(selected ? colors::highlight : QColor());
    }
}

QList<TSelSymFra *> TSymOptionFrm::shownOptions() const
{
    QList<TSelSymFra *> out;
    for (TSelSymFra *chip : ArrSelSym) {
        if (!chip->isHidden())
            out << chip;
    }
    return out;
}

TSelSymFra *TSymOptionFrm::findOption(const QString &name) const
{
    for (TSelSymFra *chip : ArrSelSym) {
        if (!chip->isHidden() && chip->sym.name == name)
            return chip;
    }
    return nullptr;
}

int TSymOptionFrm::titleCount() const
{
    int n = 0;
    for (QLabel *t : arrLblSelSym)
        n += t && !t->isHidden() ? 1 : 0;
    return n;
}

void TSymOptionFrm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int top = m_floating ? 40 : 0;
    const int border = m_floating ? 1 : 0;
    pnlTitle->setGeometry(0, 0, width(), 40);
    imgClose->move(width() - 30, 10);
    cbSelSym->setGeometry(border, top, width() - 2 * border, height() - top - border);
    LayoutOptions();
}

} // namespace hs
