#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace hs {

class TPanel;

// A herb tile of the formula panel: name, dosage edit, unit and a badge of
// the safety findings.
class TPreHerFra : public QWidget
{
    Q_OBJECT
public:
    explicit TPreHerFra(QWidget *parent = nullptr);
    QLabel *lblName = nullptr;
    QLineEdit *edtDosage = nullptr;
    QLabel *lblUnit = nullptr;
    QLabel *lblWarn = nullptr;
    QLabel *lblScaled = nullptr; // "儿": the dose is a child's share of the formula's
    int index = -1;
    void SetFinding(int level, const QString &tooltip);
    void SetScaled(bool scaled);

signals:
    void dosageEdited(TPreHerFra *tile, const QString &text);
};

// An adjustment row: symptom, herbs, and the "添加"/"取消" button.
class TPreAdjustFra : public QWidget
{
    Q_OBJECT
public:
    explicit TPreAdjustFra(QWidget *parent = nullptr);
    QLabel *lblSym = nullptr;
    QLabel *lblHerb = nullptr;
    TPanel *pnlAdd = nullptr;
    int index = -1;
    void Layout();

signals:
    void addClicked(TPreAdjustFra *row);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// A point row of the 针灸 tab.
class TAcuFra : public QWidget
{
    Q_OBJECT
public:
    explicit TAcuFra(QWidget *parent = nullptr);
    QLabel *lblName = nullptr;
    QString id;
};

} // namespace hs
