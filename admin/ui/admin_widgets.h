#pragma once

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QWidget;

namespace hs {

class TPanel;

// The controls of the administration windows in the dialogs' dark look,
// placed at fixed positions as the windows are designed.
QLabel *AdminLabel(QWidget *parent, const QString &text, int x, int y, int w, int h = 28);
QLineEdit *AdminEdit(QWidget *parent, const char *name, int x, int y, int w, int h = 28);
QComboBox *AdminCombo(QWidget *parent, const char *name, const QStringList &items, int x, int y,
                      int w, int h = 28);
TPanel *AdminButton(QWidget *parent, const char *name, const QString &caption, int x, int y,
                    int w = 100, int h = 32);
QCheckBox *AdminCheck(QWidget *parent, const QString &caption, int x, int y, int w);
// A grid with its headings, light rows and no row numbers of its own.
QTableWidget *AdminGrid(QWidget *parent, const char *name, const QStringList &headings);
// The text of a grid cell ("" for a cell without an item).
QString CellText(const QTableWidget *sg, int row, int col);
void SetCell(QTableWidget *sg, int row, int col, const QString &text, bool editable = true);

} // namespace hs
