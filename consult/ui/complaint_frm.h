#pragma once

#include "app/ui/base_frm.h"
#include "consult/core/complaint_reading.h"

#include <functional>

class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace hs {

// The complaint box: a complaint pasted or typed as text is read into
// symptom, tongue, pulse, disease and TCM-diagnosis items; the doctor unticks
// what does not belong and adds the rest as chips ("添加").
class TComplaintFrm : public TBaseFrm
{
    Q_OBJECT
public:
    explicit TComplaintFrm(QWidget *parent = nullptr);

    QPlainTextEdit *edtComplaint = nullptr;
    TPanel *pnlRead = nullptr; // "识别"
    QListWidget *lstFound = nullptr;
    QLabel *lblUnplaced = nullptr;
    TPanel *pnlAdd = nullptr;  // "添加"

    void setAliases(const TAlieaseList *aliases) { m_aliases = aliases; }
    // Whether the consultation holds this item as a chip now: a chip the text
    // denies is offered for removal.
    void setSelectedTest(std::function<bool(const consult::SelSym &)> selected)
    {
        m_selected = std::move(selected);
    }
    // Reads the box's text and lists what was recognised.
    void pnlReadClick();
    void pnlAddClick();
    const consult::ComplaintReading &reading() const { return m_reading; }

signals:
    // The ticked items to add, and the ticked chips the text denies to remove,
    // for TAiMainFrm::AddComplaintItems.
    void addRequested(const QList<hs::consult::SelSym> &items,
        const QList<hs::consult::SelSym> &removals);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    const TAlieaseList *m_aliases = nullptr;
    std::function<bool(const consult::SelSym &)> m_selected;
    consult::ComplaintReader m_reader;
    consult::ComplaintReading m_reading;
};

} // namespace hs
