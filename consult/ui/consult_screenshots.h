#pragma once

#include <QObject>

namespace hs {

class ConsultationParts;
class TMainWinFrm;

// Pictures of the consultation for `hengsu-screens`: found by the
// screenshot runner as the child object named "hs_screenshots" and asked
// through take(dir).
class ConsultScreens : public QObject
{
    Q_OBJECT
public:
    ConsultScreens(ConsultationParts *parts, TMainWinFrm &mw);

    // Drives a consultation through the real widgets and writes its PNGs into dir.
    Q_INVOKABLE bool take(const QString &dir);

private:
    ConsultationParts *m_parts;
    TMainWinFrm &m_mw;
};

} // namespace hs
