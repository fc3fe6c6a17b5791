#include "app/ui/patient_bar.h"

#include "app/core/app_env.h"
#include "app/core/visit_session.h"
#include "patients/pat_checks.h"
#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/pat_info_mod_fra.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace hs {

namespace {

QLineEdit *patBox(const char *name, TPanel *holder)
{
    auto *e = new QLineEdit(holder);
    e->setObjectName(QString::fromLatin1(name));
    e->setFrame(false);
    e->setFont(fonts::uiFont(11));
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, colors::patBox);
    pal.setColor(QPalette::Text, colors::text);
    pal.setColor(QPalette::PlaceholderText, colors::dimText);
    e->setPalette(pal);
    return e;
}

} // namespace

TPatientBar::TPatientBar(const AppEnv &env, VisitSession &session, QWidget *overlay)
    : TPanel(overlay)
    , m_patients(std::make_unique<PatientService>(*env.db, *env.cipher, *env.clock, *env.sink))
    , m_session(session)
    , m_overlay(overlay)
{
    setObjectName(QStringLiteral("pnlPatInfo"));
    struct Box { const char *caption; const char *panel; const char *edit; TPanel **pnl; QLineEdit **edt; };
    const Box boxes[] = {
        {"姓名：", "pnlPatName", "edtPatName", &pnlPatName, &edtPatName},
        {"性别：", "pnlGender", "edtGender", &pnlGender, &edtGender},
        {"年龄：", "pnlAge", "edtAge", &pnlAge, &edtAge},
        {"电话：", "pnlTel", "edtTel", &pnlTel, &edtTel},
        {"地址：", "pnlAddress", "edtAddress", &pnlAddress, &edtAddress},
    };
    for (const Box &b : boxes) {
        auto *caption = new QLabel(QString::fromUtf8(b.caption), this);
        SetTextColor(caption, colors::text);
        caption->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(b.panel).mid(3));
        caption->setFont(fonts::uiFont(11));
        *b.pnl = new TPanel(this);
        (*b.pnl)->setObjectName(QString::fromLatin1(b.panel));
        (*b.pnl)->setColor(colors::patBox);
        *b.edt = patBox(b.edit, *b.pnl);
        (*b.edt)->installEventFilter(this);
        QLineEdit *box = *b.edt;
        connect(box, &QLineEdit::returnPressed, this, [this, box] { PatBoxReturn(box); });
    }
    edtPatName->setPlaceholderText(QStringLiteral("输入姓名查询"));
    edtTel->setPlaceholderText(QStringLiteral("输入尾号后4位查询"));
    edtPatName->setProperty("tag", 0);
    connect(edtPatName, &QLineEdit::textEdited, this, &TPatientBar::edtPatNameChange);
    connect(edtGender, &QLineEdit::textEdited, this, [this] { PatBoxChange(edtGender); });
    connect(edtAge, &QLineEdit::textEdited, this, [this] { PatBoxChange(edtAge); });
    connect(edtTel, &QLineEdit::textEdited, this, &TPatientBar::edtTelChange);
    connect(edtAddress, &QLineEdit::textEdited, this, &TPatientBar::edtAddressChange);

    pnlBtnSave = new TPanel(this, QStringLiteral("保存"));
    pnlBtnSave->setObjectName(QStringLiteral("pnlBtnSave"));
    MakeBtnPanel(pnlBtnSave);
    pnlBtnSave->hide();
    connect(pnlBtnSave, &TPanel::clicked, this, &TPatientBar::SavePatInfo);
    for (QLineEdit *box : {edtPatName, edtGender, edtAge, edtTel})
        connect(box, &QLineEdit::textChanged, this, &TPatientBar::PushPatient);

    pnlLst = new QWidget(overlay);
    pnlLst->setObjectName(QStringLiteral("pnlLst"));
    pnlLst->hide();
    // ArrPatInfo order: PatInfoModFra10 first, then 1 to 9.
    for (int i = 0; i < 10; ++i) {
        auto *tile = new TPatInfoModFra(pnlLst);
        tile->setObjectName(QStringLiteral("PatInfoModFra%1").arg(i == 0 ? 10 : i));
        tile->move(0, i * (TPatInfoModFra::kHeight + 2));
        tile->hide();
        connect(tile, &TPatInfoModFra::pnlBtnJZClick, this, &TPatientBar::PatInfoModFraBtnJZClick);
        ArrPatInfo[i] = tile;
    }
    pnlLst->resize(TPatInfoModFra::kWidth, 10 * (TPatInfoModFra::kHeight + 2));
}

TPatientBar::~TPatientBar() = default;

void TPatientBar::SetSignIn(const QString &shopId, const QString &userId)
{
    m_patients->SetSignIn(shopId, userId);
}

QString TPatientBar::SavedValue(const QLineEdit *box)
{
    return box->property("hint").toString();
}

void TPatientBar::SetSavedValue(QLineEdit *box, const QString &value)
{
    box->setProperty("hint", value);
}

void TPatientBar::SetDetailsUnsaved(bool unsaved)
{
    pnlBtnSave->setVisible(unsaved);
    m_session.SetPatientUnsaved(unsaved);
}

void TPatientBar::PushPatient()
{
    m_session.SetPatient({edtPatName->text().trimmed(), edtGender->text().trimmed(),
                          edtAge->text().trimmed(), edtTel->text().trimmed()});
}

bool TPatientBar::HasUnsavedDetails() const
{
    if (m_session.PatId() == 0)
        return false;
    for (const QLineEdit *box : {edtPatName, edtGender, edtAge, edtTel, edtAddress}) {
        if (box->text() != SavedValue(box))
            return true;
    }
    return false;
}

void TPatientBar::SetPatId(int id)
{
    edtPatName->setProperty("tag", id);
    m_session.SetPatId(id);
}

void TPatientBar::ShowPatient(const PatTileData &pat, const QString &visitNum)
{
    ClearPatList();
    const QPair<QLineEdit *, QString> fills[] = {
        {edtPatName, pat.Name}, {edtGender, pat.Gender}, {edtAge, pat.Age},
        {edtTel, pat.Tel},      {edtAddress, pat.Address}};
    for (const auto &[box, text] : fills) {
        box->setText(text);
        SetSavedValue(box, text);
    }
    edtPatName->setProperty("tag", pat.PatId);
    SetDetailsUnsaved(false);
    m_session.SetVisit(pat.PatId, visitNum, VisitSession::Announce::Always);
}

void TPatientBar::ClearPatInfo()
{
    SetPatId(0);
    for (QLineEdit *box : {edtPatName, edtGender, edtAge, edtTel, edtAddress}) {
        box->clear();
        SetSavedValue(box, QString());
    }
    // An empty bar has nothing to save.
    SetDetailsUnsaved(false);
}

void TPatientBar::ClearPatList()
{
    for (TPatInfoModFra *tile : ArrPatInfo)
        tile->hide();
    pnlLst->hide();
}

void TPatientBar::InitTiles()
{
    for (TPatInfoModFra *tile : ArrPatInfo) {
        tile->Init();
        tile->hide();
    }
    pnlLst->hide();
}

TPatInfoModFra *TPatientBar::GetPatInfo()
{
    for (TPatInfoModFra *tile : ArrPatInfo) {
        if (!tile->isVisibleTo(pnlLst)) {
            tile->show();
            return tile;
        }
    }
    return nullptr;
}

void TPatientBar::LayoutBoxes()
{
    // Caption, box, caption, box, ... and the save button.
    const QList<QPair<TPanel *, int>> boxes = {
        {pnlPatName, 170}, {pnlGender, 64}, {pnlAge, 64}, {pnlTel, 170}, {pnlAddress, 0}};
    const int saveWidth = 84;
    int fixed = 0;
    for (const auto &b : boxes)
        fixed += b.second + 52 + 18;
    const int addressWidth = qBound(120, width() - fixed - saveWidth - 40, 420);
    int x = 16;
    for (const auto &b : boxes) {
        TPanel *holder = b.first;
        const int bw = b.second ? b.second : addressWidth;
        const auto labels = findChildren<QLabel *>(
            QStringLiteral("lbl") + holder->objectName().mid(3), Qt::FindDirectChildrenOnly);
        if (!labels.isEmpty())
            labels.first()->setGeometry(x, 12, 52, 36);
        x += 52;
        holder->setGeometry(x, 12, bw, 36);
        holder->findChild<QLineEdit *>()->setGeometry(10, 3, bw - 20, 30);
        x += bw + 18;
    }
    pnlBtnSave->setGeometry(x + 4, 12, saveWidth, 36);
    if (pnlLst->isVisible())
        LayoutPatList(pnlPatName);
}

void TPatientBar::RoundRegions()
{
    for (QWidget *r : std::initializer_list<QWidget *>{this, pnlPatName, pnlGender, pnlAge, pnlTel,
                                                       pnlAddress, pnlBtnSave})
        hs::SetPnlRgn(r);
}

void TPatientBar::LayoutPatList(QWidget *under)
{
    int shown = 0;
    for (TPatInfoModFra *tile : ArrPatInfo)
        shown += tile->isVisibleTo(pnlLst) ? 1 : 0;
    const QPoint at = under->mapTo(m_overlay, QPoint(0, under->height() + 4));
    pnlLst->setGeometry(at.x(), at.y(), TPatInfoModFra::kWidth,
                        qMax(1, shown * (TPatInfoModFra::kHeight + 2)));
}

void TPatientBar::SearchPat(const PatSearch &cond)
{
    ClearPatList();
    const std::optional<QList<PatTileData>> rows = m_patients->SearchPat(cond);
    if (!rows)
        return;
    if (!rows->isEmpty()) {
        for (const PatTileData &row : *rows) {
            TPatInfoModFra *tile = GetPatInfo();
            if (!tile)
                break;
            tile->PatId = QString::number(row.PatId);
            tile->lblName->setText(row.Name);
            tile->lblGender->setText(row.Gender);
            tile->lblAge->setText(row.Age);
            tile->lblTel->setText(row.Tel);
            tile->Address = row.Address;
        }
        LayoutPatList(cond.by == PatSearch::By::Tel1 ? pnlTel : pnlPatName);
        pnlLst->show();
        pnlLst->raise();
        SetDetailsUnsaved(false);
        return;
    }
    // Nobody found: a new patient; the name may tell the gender.
    const QString gender = GuessGender(edtPatName->text());
    if (!gender.isEmpty())
        edtGender->setText(gender);
    SetDetailsUnsaved(true);
}

void TPatientBar::PatInfoModFraBtnJZClick(TPatInfoModFra *tile)
{
    ClearPatInfo();
    PatVisitState state{m_session.PatId(), m_session.outpatNum()};
    if (!m_patients->ReceivePat(tile->PatId.toInt(), state))
        return;
    ShowPatient({state.patId, tile->lblName->text(), tile->lblGender->text(), tile->lblAge->text(),
                 tile->lblTel->text(), tile->Address},
                state.outpatNum);
    edtGender->setFocus();
}

void TPatientBar::SavePatInfo()
{
    PatInput in{edtPatName->text(), edtGender->text(), edtAge->text(), edtTel->text(),
                edtAddress->text()};
    PatVisitState state{m_session.PatId(), m_session.outpatNum()};
    const PatientService::SaveResult result = m_patients->SavePatInfo(in, state);
    if (edtAge->text() != in.age)
        edtAge->setText(in.age);
    if (result != PatientService::SaveResult::Saved) {
        // A new patient written without its visit is this bar's patient now.
        if (state.patId != m_session.PatId())
            SetPatId(state.patId);
        return;
    }
    edtPatName->setProperty("tag", state.patId);
    m_session.SetVisit(state.patId, state.outpatNum);
    for (QLineEdit *box : {edtPatName, edtGender, edtAge, edtTel, edtAddress})
        SetSavedValue(box, box->text());
    SetDetailsUnsaved(false);
}

void TPatientBar::PatBoxMouseEnter(QLineEdit *box)
{
    if (!box->hasFocus() && box->isEnabled() && box->isVisible()) {
        box->setFocus();
        box->end(false);
    }
}

bool TPatientBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        if (auto *box = qobject_cast<QLineEdit *>(watched))
            PatBoxMouseEnter(box);
    }
    return TPanel::eventFilter(watched, event);
}

void TPatientBar::PatBoxChange(QLineEdit *box)
{
    const QString saved = SavedValue(box);
    if (box->text().isEmpty() || saved.isEmpty())
        return;
    SetDetailsUnsaved(box->text() != saved);
}

void TPatientBar::edtPatNameChange()
{
    PatBoxChange(edtPatName);
    const QString name = edtPatName->text().trimmed();
    if (name.isEmpty()) {
        ClearPatInfo();
        return;
    }
    SearchPat({PatSearch::By::NamePrefix, name});
}

void TPatientBar::edtTelChange()
{
    PatBoxChange(edtTel);
    const QString tel = edtTel->text().trimmed();
    if (edtPatName->text().isEmpty() && IsTel1Query(tel))
        SearchPat({PatSearch::By::Tel1, tel});
}

void TPatientBar::edtAddressChange()
{
    if (m_session.PatId() == 0 || SavedValue(edtPatName).isEmpty())
        return;
    SetDetailsUnsaved(edtAddress->text() != SavedValue(edtAddress));
}

void TPatientBar::PatBoxReturn(QLineEdit *box)
{
    // Enter moves on from a box whose value passes the save check of that box.
    if (box == edtPatName) {
        if (ChkPatName(edtPatName->text()).isEmpty() && edtPatName->property("tag").toInt() < 1)
            edtGender->setFocus();
    } else if (box == edtGender) {
        if (ChkPatGender(edtGender->text()).isEmpty())
            edtAge->setFocus();
    } else if (box == edtAge) {
        if (!edtAge->text().isEmpty() && ChkPatAge(edtAge->text()).isEmpty())
            edtTel->setFocus();
    } else if (box == edtTel) {
        if (ChkPatTel(edtTel->text()).isEmpty())
            edtAddress->setFocus();
    } else if (box == edtAddress) {
        SavePatInfo();
    }
}

} // namespace hs
