#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace hs {

class TClickLabel;
class TPanel;

// One line of a herbal editor or of the treatment order: name, dosage (or
// count), unit with its delete picture, and a badge for the safety findings
// with the decoction note beside it.
class THerbModFra : public QWidget
{
    Q_OBJECT
public:
    explicit THerbModFra(QWidget *parent = nullptr);

    static constexpr int kWidth = 220;
    static constexpr int kHeight = 50;

    TPanel *pnlHerbName = nullptr;
    QLineEdit *edtName = nullptr;
    TPanel *pnlDosage = nullptr;
    QLineEdit *edtDosage = nullptr;
    TPanel *lblUnit = nullptr;
    TClickLabel *imgDel = nullptr;
    QLabel *lblWarn = nullptr; // badge: level colour, findings as tooltip
    QLabel *lblNote = nullptr; // decoction note (先煎 ...)

    int index = -1;
    QString ord;

    void init();
    // Texts without announcing them as typed.
    void SetTexts(const QString &name, const QString &dosage);
    // level: 0 none, 1 note only, 2 caution (amber), 3 warning (red).
    void SetFinding(int level, const QString &tooltip, const QString &note);
    void SetMarked(bool marked);

signals:
    void nameKey(THerbModFra *line, const QString &typed);
    void nameNavKey(THerbModFra *line, int key);
    void nameEdited(THerbModFra *line, const QString &text);
    void dosageEdited(THerbModFra *line, const QString &text);
    // A key the dosage refuses (a minus sign).
    void dosageRefused(THerbModFra *line);
    // The dosage edit lost the focus or took Enter: the typing is over.
    void dosageLeft(THerbModFra *line);
    void delClicked(THerbModFra *line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace hs
