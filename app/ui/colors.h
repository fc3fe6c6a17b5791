#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace hs::colors {

// The one colour table of the program's dark look.
inline const QColor region{46, 44, 46};        // main regions, tab bar, option titles
inline const QColor dialog{51, 51, 51};        // dialog title and content, close at rest
inline const QColor patBox{79, 79, 79};        // patient boxes, action buttons on hover
inline const QColor btnRest{130, 133, 142};    // button panels at rest
inline const QColor btnHover{70, 70, 78};      // button panels under the mouse
inline const QColor tabHover{200, 200, 200};   // tab buttons under the mouse
inline const QColor highlight{255, 128, 0};    // selected category, menu label on hover
inline const QColor closeHover{255, 0, 0};     // close buttons under the mouse
inline const QColor mainClose{32, 32, 32};     // main window close button at rest
inline const QColor loginLeft{10, 77, 158};    // login window left panel
inline const QColor border{201, 203, 205};     // thin borders of the base dialog
inline const QColor busy{30, 99, 167};         // busy panel of the dialogs
inline const QColor window{30, 30, 32};        // behind the main window's regions
inline const QColor text{255, 255, 255};
inline const QColor dimText{150, 150, 156};

} // namespace hs::colors

namespace hs::fonts {

// Fonts are asked for by name; fontconfig substitutes a CJK face where the
// named one is missing.
inline QString ui() { return QStringLiteral("微软雅黑"); }
inline QString song() { return QStringLiteral("宋体"); }

// The interface face at the given size.
inline QFont uiFont(int pointSize)
{
    QFont f(ui());
    f.setPointSize(pointSize);
    return f;
}

} // namespace hs::fonts
