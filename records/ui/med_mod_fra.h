#pragma once

#include "records/core/med_history.h"

#include <QWidget>

class QLabel;

namespace hs {

class TPanel;

// One visit card of the record history: date, visit count, diagnosis,
// follow-up result and the button that shows its record.
class TMedModFra : public QWidget
{
    Q_OBJECT
public:
    explicit TMedModFra(QWidget *parent = nullptr);

    static constexpr int kWidth = 300;

    QLabel *lblDate = nullptr;
    QLabel *lblTime = nullptr;
    QLabel *lblSyn = nullptr;
    QLabel *lblReturnPhone = nullptr;
    TPanel *pnlView = nullptr;

    const MedCard &card() const { return m_card; }
    void SetCard(const MedCard &card);
    void SetReturnPhone(const QString &text);
    void Init();
    void SetChosen(bool chosen);

signals:
    void pnlViewClick(hs::TMedModFra *card);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MedCard m_card;
    QColor m_color;
};

} // namespace hs
