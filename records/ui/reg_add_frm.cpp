#include "records/ui/reg_add_frm.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/grids.h"
#include "app/ui/icons.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tpanel.h"
#include "data/text/clinic_utils.h"
#include "patients/pat_checks.h"
#include "records/ui/records_env.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace hs {

namespace {

constexpr int kFieldLeft = 150;
constexpr int kFieldWidth = 340;
constexpr int kFieldHeight = 36;
constexpr int kFirstRowTop = 26;
constexpr int kRowStep = 56;
const int kColWidths[] = { 3, 63, 36, 39, 145, 0 };

QLineEdit *makeEdit(TPanel *pnl, const char *name)
{
    auto *e = new QLineEdit(pnl);
    e->setObjectName(QString::fromLatin1(name));
    e->setFrame(false);
    e->setFont(fonts::uiFont(12));
    e->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: white; border: none; }")
                         .arg(colors::patBox.name()));
    return e;
}

} // namespace

TRegAddFrm::TRegAddFrm(TMainWinFrm &mw, QWidget *parent)
    : TBaseFrm(parent)
    , m_mw(mw)
{
    setObjectName(QStringLiteral("TRegAddFrm"));
    setWindowTitle(QStringLiteral("就诊登记"));
    setClientSize(kClientWidth, kClientHeight + kTitleHeight);
    QWidget *c = pnlBaseCenter;

    struct Row
    {
        const char *caption;
        TPanel **panel;
        const char *name;
    };
    const Row rows[] = {
        { "电话", &pnlTel, "pnlTel" },
        { "姓名", &pnlPatName, "pnlPatName" },
        { "性别", &pnlGender, "pnlGender" },
        { "年龄", &pnlAge, "pnlAge" },
        { "地址", &pnlAddress, "pnlAddress" },
    };
    int top = kFirstRowTop;
    for (const Row &r : rows) {
        auto *caption = new QLabel(QString::fromUtf8(r.caption), c);
        caption->setFont(fonts::uiFont(12));
        SetTextColor(caption, colors::text);
        caption->setGeometry(kFieldLeft - 70, top, 60, kFieldHeight);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *r.panel = new TPanel(c);
        (*r.panel)->setObjectName(QString::fromLatin1(r.name));
        (*r.panel)->setColor(colors::patBox);
        (*r.panel)->setGeometry(kFieldLeft, top, kFieldWidth, kFieldHeight);
        top += kRowStep;
    }
    edtTel = makeEdit(pnlTel, "edtTel");
    edtTel->setMaxLength(11);
    edtPatName = makeEdit(pnlPatName, "edtPatName");
    edtPatName->setMaxLength(kPatNameMax);
    edtAge = makeEdit(pnlAge, "edtAge");
    edtAge->setMaxLength(3);
    edtAddress = makeEdit(pnlAddress, "edtAddress");
    edtAddress->setMaxLength(kPatAddressMax);
    chkMale = new QCheckBox(QStringLiteral("男"), pnlGender);
    chkMale->setObjectName(QStringLiteral("chkMale"));
    chkFemale = new QCheckBox(QStringLiteral("女"), pnlGender);
    chkFemale->setObjectName(QStringLiteral("chkFemale"));
    for (QCheckBox *b : { chkMale, chkFemale }) {
        b->setFont(fonts::uiFont(12));
        SetDarkLook(b);
    }
    chkMale->setChecked(true);
    // Ticking one box clears the other; a ticked box may be cleared, so
    // neither may be ticked.
    connect(chkMale, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            chkFemale->setChecked(false);
    });
    connect(chkFemale, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            chkMale->setChecked(false);
    });

    pnlSave = new TPanel(c, QStringLiteral("保存"));
    pnlSave->setObjectName(QStringLiteral("pnlSave"));
    pnlSave->setPointSize(12);
    MakeBtnPanel(pnlSave);
    pnlSave->setGeometry((kClientWidth - 200) / 2, top + 24, 200, 40);
    connect(pnlSave, &TPanel::clicked, this, &TRegAddFrm::pnlSaveClick);

    pnlImgIco = new TPanel(c);
    pnlImgIco->setObjectName(QStringLiteral("pnlImgIco"));
    pnlImgIco->setColor(colors::dialog);
    auto *ico = new QLabel(pnlImgIco);
    ico->setPixmap(icons::record(18, colors::dimText));
    ico->setGeometry(0, 0, 20, 20);
    pnlImgIco->resize(20, 20);

    pnlLst = new TPanel(c);
    pnlLst->setObjectName(QStringLiteral("pnlLst"));
    pnlLst->setColor(colors::region);
    sgPat = new QTableWidget(kRegMatchRows, 6, pnlLst);
    sgPat->setObjectName(QStringLiteral("sgPat"));
    sgPat->setHorizontalHeaderLabels({ QStringLiteral("编号"), QStringLiteral("姓名"),
        QStringLiteral("性别"), QStringLiteral("年龄"), QString(), QString() });
    sgPat->verticalHeader()->hide();
    sgPat->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgPat->setSelectionMode(QAbstractItemView::SingleSelection);
    sgPat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgPat->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgPat->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgPat->setStyleSheet(QStringLiteral("QTableWidget { background: white; }"));
    for (int col = 0; col < 6; ++col)
        sgPat->setColumnWidth(col, kColWidths[col]);
    // The id travels with the row but is not shown; the address is read on picking.
    sgPat->setColumnHidden(0, true);
    sgPat->setColumnHidden(5, true);
    for (int row = 0; row < kRegMatchRows; ++row)
        sgPat->setRowHeight(row, 24);
    sgPat->horizontalHeader()->setFixedHeight(24);
    sgPat->setGeometry(4, 4, 292, 24 * (kRegMatchRows + 1) + 2);
    pnlCloseSearch = new TPanel(pnlLst, QStringLiteral("关闭"));
    pnlCloseSearch->setObjectName(QStringLiteral("pnlCloseSearch"));
    MakeBtnPanel(pnlCloseSearch);
    pnlCloseSearch->setGeometry(300 - 4 - 70, sgPat->geometry().bottom() + 6, 70, 26);
    pnlLst->resize(300, pnlCloseSearch->geometry().bottom() + 6);
    pnlLst->hide();
    connect(pnlCloseSearch, &TPanel::clicked, pnlLst, &QWidget::hide);
    connect(sgPat, &QTableWidget::cellClicked, this, [this] { sgPatClick(); });
    connect(sgPat, &QTableWidget::cellDoubleClicked, this, [this] { sgPatClick(); });

    connect(edtPatName, &QLineEdit::textEdited, this, &TRegAddFrm::edtPatNameChange);
    connect(edtTel, &QLineEdit::textEdited, this, &TRegAddFrm::edtTelChange);
    for (QWidget *w : std::initializer_list<QWidget *> {
             edtTel, edtPatName, edtAge, edtAddress, chkMale, chkFemale })
        w->installEventFilter(this);
    pnlBaseCenter->installEventFilter(this);
    setTabOrder(edtTel, edtPatName);
    setTabOrder(edtPatName, chkMale);
    setTabOrder(chkMale, chkFemale);
    setTabOrder(chkFemale, edtAge);
    setTabOrder(edtAge, edtAddress);
    Init();
    PlaceIco(pnlTel);
}

void TRegAddFrm::Init()
{
    for (QLineEdit *e : { edtTel, edtPatName, edtAge, edtAddress }) {
        auto *pnl = e->parentWidget();
        e->setGeometry(5, (pnl->height() - 26) / 2, pnl->width() - 10, 26);
    }
    chkMale->setGeometry(10, 0, 70, kFieldHeight);
    chkFemale->setGeometry(90, 0, 70, kFieldHeight);
    for (TPanel *p : { pnlTel, pnlPatName, pnlGender, pnlAge, pnlAddress })
        SetPnlRgn(p);
}

void TRegAddFrm::showEvent(QShowEvent *event)
{
    TBaseFrm::showEvent(event);
    SetPnlRgn(pnlSave);
    Init();
    PlaceIco(pnlTel);
    edtTel->setFocus();
}

void TRegAddFrm::PlaceIco(TPanel *beside)
{
    pnlImgIco->move(beside->geometry().right() + 8, beside->y() + 8);
    pnlLst->move(beside->x(), beside->geometry().bottom() + 2);
}

bool TRegAddFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == edtPatName)
            PlaceIco(pnlPatName);
        else if (watched == edtTel)
            PlaceIco(pnlTel);
    } else if (event->type() == QEvent::Enter && watched == pnlBaseCenter) {
        const bool anyFocused = edtTel->hasFocus() || edtPatName->hasFocus() || edtAge->hasFocus()
            || edtAddress->hasFocus();
        if (!anyFocused && isActiveWindow())
            edtTel->setFocus();
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            NextCtrl(qobject_cast<QWidget *>(watched));
            return true;
        }
    }
    return TBaseFrm::eventFilter(watched, event);
}

void TRegAddFrm::NextCtrl(QWidget *field)
{
    // Enter walks the fields top to bottom; in the address it saves.
    if (field == edtTel)
        edtPatName->setFocus();
    else if (field == edtPatName)
        (chkFemale->isChecked() ? chkFemale : chkMale)->setFocus();
    else if (field == chkMale || field == chkFemale)
        edtAge->setFocus();
    else if (field == edtAge)
        edtAddress->setFocus();
    else if (field == edtAddress)
        pnlSaveClick();
}

void TRegAddFrm::edtPatNameChange()
{
    const QString name = edtPatName->text().trimmed();
    if (name.isEmpty())
        m_pickedPatId = 0;
    if (m_pickedPatId > 0 || name.size() < 2)
        return;
    if (ChkChr(name)) {
        m_mw.ShowMessage(QStringLiteral("姓名中有符号"));
        return;
    }
    PlaceIco(pnlPatName);
    FillMatches(SearchRegPat(RecordsContextOf(m_mw), RegMatchBy::NamePrefix, name));
}

void TRegAddFrm::edtTelChange()
{
    if (m_pickedPatId > 0)
        return;
    const QString tel = edtTel->text().trimmed();
    // Four digits search; a fifth only while the last search found somebody.
    if (tel.size() < 4 || !IsTel1Query(tel.left(4)))
        return;
    const auto *first = sgPat->item(0, 1);
    if (tel.size() >= 5 && (!first || first->text().isEmpty()))
        return;
    for (const QChar ch : tel) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return;
    }
    pnlLst->hide();
    PlaceIco(pnlTel);
    if (tel.size() > 4) {
        // The stored last four digits never equal a longer number: the list
        // goes out of the way of a number being typed in full.
        sgPat->clearContents();
        return;
    }
    FillMatches(SearchRegPat(RecordsContextOf(m_mw), RegMatchBy::Tel1, tel));
}

void TRegAddFrm::FillMatches(const std::optional<QList<PatTileData>> &rows)
{
    sgPat->clearContents();
    if (!rows || rows->isEmpty()) {
        pnlLst->hide();
        return;
    }
    for (int row = 0; row < rows->size() && row < kRegMatchRows; ++row) {
        const PatTileData &p = rows->at(row);
        const QString values[]
            = { QString::number(p.PatId), p.Name, p.Gender, p.Age, p.Tel, p.Address };
        for (int col = 0; col < 6; ++col)
            sgPat->setItem(row, col, new QTableWidgetItem(values[col]));
    }
    pnlLst->show();
    pnlLst->raise();
}

void TRegAddFrm::sgPatClick()
{
    const int row = sgPat->currentRow();
    const auto *name = row >= 0 ? sgPat->item(row, 1) : nullptr;
    if (!name || name->text().isEmpty())
        return;
    m_pickedPatId = sgPat->item(row, 0)->text().toInt();
    edtPatName->setText(name->text());
    const bool male = sgPat->item(row, 2)->text() == QStringLiteral("男");
    chkMale->setChecked(male);
    chkFemale->setChecked(!male);
    edtAge->setText(sgPat->item(row, 3)->text());
    edtTel->setText(sgPat->item(row, 4)->text());
    edtAddress->setText(sgPat->item(row, 5)->text());
    pnlLst->hide();
}

void TRegAddFrm::SavePatInfo()
{
    PatInput in { edtPatName->text(), GenderOfBoxes(chkMale->isChecked(), chkFemale->isChecked()),
        edtAge->text(), edtTel->text(), edtAddress->text() };
    SetPBM(pnlPBM, QStringLiteral("正在保存..."), 1);
    const RegResult r = RegisterNewPat(RecordsContextOf(m_mw), in);
    SetPBM(pnlPBM, QString(), 0);
    if (edtAge->text().isEmpty())
        edtAge->setText(in.age);
    Finish(r);
}

void TRegAddFrm::pnlSaveClick()
{
    if (m_pickedPatId <= 0) {
        SavePatInfo();
        return;
    }
    Finish(RegisterVisit(RecordsContextOf(m_mw), m_pickedPatId));
}

void TRegAddFrm::Finish(const RegResult &r)
{
    if (!r.ok)
        return;
    emit registered(r);
    reject();
}

void TRegAddFrm::reject()
{
    m_pickedPatId = 0;
    for (QLineEdit *e : { edtPatName, edtAge, edtTel, edtAddress })
        e->clear();
    pnlLst->hide();
    PlaceIco(pnlTel);
    TBaseFrm::reject();
}

} // namespace hs
