#pragma once

#include <QObject>

class QDir;

namespace hs {

class TMainWinFrm;

// Pictures of the prescription panels for the screenshot run: the formula
// panel with an adjustment applied, both herbal editors with their safety
// badges, the patent-medicine grid and the treatment order with its set
// picker. Needs a signed-in main window with the panels attached and the demo
// knowledge loaded. Returns false when a picture could not be written.
bool RxScreenshots(TMainWinFrm &mw, const QDir &dir);

// The same for `hengsu-screens`: found by the screenshot runner as a
// child of the main window named "hs_screenshots" and asked through take(dir).
class RxScreens : public QObject
{
    Q_OBJECT
public:
    explicit RxScreens(TMainWinFrm &mw);
    Q_INVOKABLE bool take(const QString &dir);

private:
    TMainWinFrm &m_mw;
};

} // namespace hs
