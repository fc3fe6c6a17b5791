#pragma once

#include <QString>

namespace hs {

// The dark look for the standard widgets inside the dark windows (lists,
// grids and their headers, pop-up lists, menus, question and safety boxes,
// their buttons and scroll bars), from the colour table.
QString DarkWidgetSheet();

} // namespace hs
