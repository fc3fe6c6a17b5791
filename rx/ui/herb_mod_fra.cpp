#include "rx/ui/herb_mod_fra.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

namespace hs {

namespace {

QLineEdit *lineEdit(QWidget *parent, int width, const QString &placeholder)
{
    auto *e = new QLineEdit(parent);
    e->setFrame(false);
    e->setAlignment(Qt::AlignCenter);
    e->setFont(fonts::uiFont(12));
    e->setPlaceholderText(placeholder);
    e->setStyleSheet(QStringLiteral("QLineEdit{background:rgb(%1,%2,%3);color:white;border:none;}")
                         .arg(colors::patBox.red())
                         .arg(colors::patBox.green())
                         .arg(colors::patBox.blue()));
    e->resize(width, 30);
    return e;
}

// A dose or a count is never below zero: a minus sign is refused as it is
// typed (anything else stays, the check before saving judges the rest).
class NoMinusValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        for (const QChar c : input) {
            if (c == u'-' || c == u'\uFF0D' || c == u'\u2212')
                return Invalid;
        }
        return Acceptable;
    }
};

} // namespace

THerbModFra::THerbModFra(QWidget *parent)
    : QWidget(parent)
{
    resize(kWidth, kHeight);
    pnlHerbName = new TPanel(this);
    pnlHerbName->setColor(colors::patBox);
    edtName = lineEdit(pnlHerbName, 110, QStringLiteral("输入中药名"));
    pnlDosage = new TPanel(this);
    pnlDosage->setColor(colors::patBox);
    edtDosage = lineEdit(pnlDosage, 50, QStringLiteral("剂量"));
    lblUnit = new TPanel(this, QStringLiteral("g"));
    lblUnit->setColor(colors::patBox);
    lblUnit->setFontColor(colors::text);
    lblUnit->setPointSize(12);
    imgDel = new TClickLabel(lblUnit, QStringLiteral("×"));
    imgDel->setHint(QStringLiteral("删除"));
    imgDel->setAlignment(Qt::AlignCenter);
    SetTextColor(imgDel, colors::text);
    imgDel->setCursor(Qt::PointingHandCursor);
    imgDel->hide();
    lblWarn = new QLabel(this);
    lblWarn->setAlignment(Qt::AlignCenter);
    lblWarn->hide();
    lblNote = new QLabel(this);
    lblNote->setFont(fonts::uiFont(8));
    lblNote->setAlignment(Qt::AlignCenter);
    lblNote->setStyleSheet(QStringLiteral("QLabel{background:rgb(30,99,167);color:white;border-radius:4px;}"));
    lblNote->hide();

    edtName->installEventFilter(this);
    connect(edtName, &QLineEdit::textEdited, this,
            [this](const QString &t) { emit nameEdited(this, t); });
    edtDosage->setValidator(new NoMinusValidator(edtDosage));
    connect(edtDosage, &QLineEdit::textEdited, this,
            [this](const QString &t) { emit dosageEdited(this, t); });
    connect(edtDosage, &QLineEdit::inputRejected, this, [this] { emit dosageRefused(this); });
    connect(edtDosage, &QLineEdit::editingFinished, this, [this] { emit dosageLeft(this); });
    connect(imgDel, &TClickLabel::clicked, this, [this] { emit delClicked(this); });
}

void THerbModFra::init()
{
    FillBackground(this, colors::region);
    resize(kWidth, kHeight);
}

void THerbModFra::resizeEvent(QResizeEvent *)
{
    const int top = (height() - 35) / 2;
    pnlHerbName->setGeometry(5, top, 115, 35);
    edtName->move(2, 2);
    edtName->resize(110, 31);
    pnlDosage->setGeometry(pnlHerbName->x() + pnlHerbName->width() + 1, top, 55, 35);
    edtDosage->move(2, 2);
    edtDosage->resize(50, 31);
    lblUnit->setGeometry(pnlDosage->x() + pnlDosage->width() + 1, top, 35, 35);
    imgDel->setGeometry(lblUnit->width() - 14, 0, 14, 14);
    lblWarn->setGeometry(pnlDosage->x() + pnlDosage->width() - 18, 0, 18, 16);
    lblNote->setGeometry(pnlHerbName->x() + pnlHerbName->width() - 34, 0, 32, 16);
    SetPnlRgn(pnlHerbName);
    SetPnlRgn(pnlDosage);
    SetPnlRgn(lblUnit);
}

void THerbModFra::SetTexts(const QString &name, const QString &dosage)
{
    if (edtName->text() != name)
        edtName->setText(name);
    if (edtDosage->text() != dosage)
        edtDosage->setText(dosage);
}

void THerbModFra::SetFinding(int level, const QString &tooltip, const QString &note)
{
    lblNote->setText(note);
    lblNote->setVisible(!note.isEmpty());
    lblNote->raise();
    if (level < 2) {
        lblWarn->hide();
        setToolTip(tooltip);
        return;
    }
    const QColor c = level >= 3 ? QColor(220, 40, 40) : QColor(240, 170, 0);
    lblWarn->setText(QStringLiteral("!"));
    lblWarn->setStyleSheet(QStringLiteral("QLabel{background:%1;color:white;font-weight:bold;"
                                          "border-radius:4px;}")
                               .arg(c.name()));
    lblWarn->setToolTip(tooltip);
    setToolTip(tooltip);
    lblWarn->show();
    lblWarn->raise();
}

void THerbModFra::SetMarked(bool marked)
{
    pnlHerbName->setColor(marked ? colors::btnRest : colors::patBox);
}

bool THerbModFra::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtName && event->type() == QEvent::InputMethod) {
        // Chinese typed through an input method opens the search like a key.
        auto *im = static_cast<QInputMethodEvent *>(event);
        if (!im->commitString().isEmpty()) {
            emit nameKey(this, im->commitString());
            return true;
        }
    }
    if (watched == edtName && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter
            || k->key() == Qt::Key_Escape) {
            emit nameNavKey(this, k->key());
            return true;
        }
        if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete)
            return false;
        const QString t = k->text();
        if (!t.isEmpty() && t.at(0).isPrint()) {
            emit nameKey(this, t);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void THerbModFra::enterEvent(QEnterEvent *)
{
    imgDel->setVisible(!edtName->text().isEmpty());
}

void THerbModFra::leaveEvent(QEvent *)
{
    imgDel->hide();
}

} // namespace hs
