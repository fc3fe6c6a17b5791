#pragma once

#include "consult/core/sel_sym.h"

#include <QColor>
#include <QWidget>

namespace hs {

class TClickLabel;

// A chip: one selected item of the consultation, or one option of an option
// panel or of the hint row. A rounded shape with the name, the follow-up image
// (imgAdd, imgAdd1 under the mouse), the tongue-picture image (imgHelp) and a
// bottom line (pnlL) shown with the follow-up image.
class TSelSymFra : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 30;
    static const QColor kNormal;   // #2E2C2E: a chip
    static const QColor kMain;     // #333333: the main symptom's chip, an unselected option
    static const QColor kSelected; // #202020: a selected option

    explicit TSelSymFra(QWidget *parent = nullptr);

    TClickLabel *lblName = nullptr;
    TClickLabel *imgAdd = nullptr;
    TClickLabel *imgAdd1 = nullptr;
    TClickLabel *imgHelp = nullptr;
    QWidget *pnlL = nullptr;

    // The item: id, ids, exp, childTag, mutex, classId, gender, primaryTag, name.
    consult::SelSym sym;
    QString tongTag;
    int slot = -1; // slot in its row (consultation chips)

    // Shows the item with this label text (the name, padded, with its list comma).
    void SetLabel(const QString &text);
    // SetWidth: name at left 8, images 8 apart, width = last visible element + 8.
    void SetWidth();
    void setShape(const QColor &shape);
    QColor shape() const { return m_shape; }
    void setNameColor(const QColor &color);
    void setOutline(const QColor &color); // invalid colour: none
    // Shows the follow-up image (with pnlL) and the picture image.
    void setFollowUp(bool shown);
    void setPicture(bool shown);
    // Attaches the chip menu with its one item "删除".
    void setDeleteMenu(bool enabled) { m_deleteMenu = enabled; }

signals:
    void nameClicked(hs::TSelSymFra *chip);
    void followUpClicked(hs::TSelSymFra *chip);
    void pictureClicked(hs::TSelSymFra *chip);
    void deleteClicked(hs::TSelSymFra *chip); // N2Click
    // A click anywhere on the chip outside its images (the name included), once
    // per click: what an option of a panel or of the hint row answers to.
    void bodyClicked(hs::TSelSymFra *chip);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QColor m_shape = kNormal;
    QColor m_outline;
    bool m_deleteMenu = false;
};

} // namespace hs
