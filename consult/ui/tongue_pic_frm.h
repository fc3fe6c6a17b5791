#pragma once

#include "app/ui/base_frm.h"

class QLabel;

namespace hs {

// The tongue picture viewer: the reference picture of one tongue sign from
// image/tongue/<name>.jpg below the program folder. A missing or unreadable
// picture hides the image and says so.
class TTonguePicFrm : public TBaseFrm
{
    Q_OBJECT
public:
    TTonguePicFrm(QString programDir, QWidget *parent = nullptr);

    QLabel *imgTongue = nullptr;
    QLabel *lblNote = nullptr;
    QString Tongue;

    // Shows the sign's picture; false when there was none to show.
    bool ShowTongue(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_programDir;
};

} // namespace hs
