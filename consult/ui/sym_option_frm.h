#pragma once

#include "consult/core/symptom_options.h"

#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QTimer;

namespace hs {

class Cipher;
class TClickLabel;
class TDMServer;
class TPanel;
class TSelSymFra;
class WindowDragger;
namespace consult {
class SelSymModel;
}

// An option panel: titled groups of option chips of one examination category
// (docked in a page of the main window), or the floating follow-up inquiry
// window of one symptom. A click on an option is announced; whether an option
// is drawn selected follows the consultation's chips (RefreshSelection).
class TSymOptionFrm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTitles = 20;
    static constexpr int kChips = 150;

    TSymOptionFrm(TDMServer *db, const Cipher *cipher, bool floating, QWidget *parent = nullptr);

    TPanel *pnlTitle = nullptr; // "问诊提示", floating window only
    TClickLabel *imgClose = nullptr;
    QScrollArea *cbSelSym = nullptr;
    QWidget *pnlOptions = nullptr;
    QLabel *arrLblSelSym[kTitles] = {};
    QList<TSelSymFra *> ArrSelSym;
    QString className;
    QTimer *tmr1 = nullptr; // 10 ms: Init and GetSymptom(className)

    void CreateSelSym();
    void Init();
    // Fills the panel with the options of a category; false when the query failed.
    bool GetSymptom(const QString &category);
    // Fills the floating window with the follow-ups of symptom fid.
    bool GetSymptomHint(const QString &title, const QString &fid);
    void SetSelSym(TSelSymFra *chip, const consult::OptionRow &row, bool firstOfGroup);
    // Draws every shown option selected exactly while the consultation holds its
    // chip; follows the model's changes from now on.
    void setModel(const consult::SelSymModel *model);
    void RefreshSelection(const consult::SelSymModel &model);
    // Options shown now, for tests and the screenshots.
    QList<TSelSymFra *> shownOptions() const;
    TSelSymFra *findOption(const QString &name) const;
    int titleCount() const;

signals:
    void optionClicked(hs::TSelSymFra *chip);   // -> TAiMainFrm::AddSelSym_1
    void followUpClicked(hs::TSelSymFra *chip); // -> TAiMainFrm::SelectOption
    void pictureClicked(hs::TSelSymFra *chip);  // -> the tongue picture viewer
    void filled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Fill(const consult::OptionRows &rows);
    void LayoutOptions();

    TDMServer *m_db;
    const Cipher *m_cipher;
    bool m_floating;
    bool m_hint = false; // filled as the follow-up window
    QList<consult::OptionRow> m_rows;
    WindowDragger *m_dragger = nullptr;
    const consult::SelSymModel *m_model = nullptr;
};

} // namespace hs
