#pragma once

#include <QWidget>

class QLabel;

namespace hs {

class TPanel;

// One patient tile of the search list: name, gender, age, phone and the
// "就诊" button; the patient id and deciphered address ride along unseen.
class TPatInfoModFra : public QWidget
{
    Q_OBJECT
public:
    explicit TPatInfoModFra(QWidget *parent = nullptr);

    static constexpr int kWidth = 600;
    static constexpr int kHeight = 40;

    QLabel *lblName = nullptr;
    QLabel *lblGender = nullptr;
    QLabel *lblAge = nullptr;
    QLabel *lblTel = nullptr;
    TPanel *pnlBtnJZ = nullptr;

    QString PatId;
    QString Address;

    // Lays the tile out and gives it and its button their rounded corners.
    void Init();

signals:
    // "就诊": take this patient for a new visit.
    void pnlBtnJZClick(hs::TPatInfoModFra *tile);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace hs
