#pragma once

#include <QLabel>
#include <QWidget>

namespace hs {

class TClickLabel;
class TPanel;

// One syndrome candidate of the result pane: name, score bar, treatment
// principle and up to three formula rows with their precautions.
class TDiseaseItemFra : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 400;

    explicit TDiseaseItemFra(QWidget *parent = nullptr);

    QLabel *lblSynTitle = nullptr;
    QLabel *lblSyn = nullptr;
    TClickLabel *imgHelp = nullptr;
    QWidget *pnlPre1 = nullptr; // the 100-pixel score frame
    QWidget *pnlPer = nullptr;  // the score bar
    QLabel *lblTreTitle = nullptr;
    QLabel *lblTre = nullptr;
    QLabel *lblPreTitle = nullptr;
    TPanel *pnlL[3] = {};
    TClickLabel *lblPre[3] = {};
    TClickLabel *imgTaboo[3] = {};
    TClickLabel *imgCur[3] = {};

    int Id = 0;
    int FromType = -1;
    QString Pre;
    QString Tre;
    QString AcuId;
    QString SymIds;
    QString SynId = QStringLiteral("0");
    QString Syn;
    QString ModPreId;
    QString reference;
    QString taboo[3];
    int score = 0;

    // Empties the panel and hides it.
    void Clear();
    // SetName: fills and shows the panel (score read as a number, at most 100).
    void SetName(int id, const QString &name, const QString &scoreText, const QString &preText,
        const QString &tre, const QString &reference, const QString &acuId,
        const QString &symIds, int fromType, const QString &modPreId);

signals:
    void formulaClicked(hs::TDiseaseItemFra *item, int row); // lblPre1Click
    void tabooClicked(const QString &taboo);
    void helpClicked(hs::TDiseaseItemFra *item);

private:
    void Layout();
};

} // namespace hs
