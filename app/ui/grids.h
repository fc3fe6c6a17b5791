#pragma once

#include <QString>

class QTableWidget;

namespace hs {

class TPanel;

// The grids' column widths as the settings keep them ("40,120,75"): read from
// a grid, and set on one (a missing or bad width gives the default).
QString GetSgCol(const QTableWidget *sg);
void SetSgCol(const QString &text, QTableWidget *sg);

// Empties every data row and sets the number of data rows (the header of the
// grid stands for its fixed header row).
void ClearSg(QTableWidget *sg, int rowCount);

// The busy panel of a window: tag 0 shows it in front with the title (the
// last one when empty), any other tag hides it.
void SetPBM(TPanel *pnl, const QString &title, int tag);

} // namespace hs
