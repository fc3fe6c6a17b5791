#include "app/ui/msg_box_sink.h"

#include "app/ui/msg_box_frm.h"

#include <QApplication>
#include <QMessageBox>

namespace hs {

void MsgBoxSink::showMessage(const QString &text, Kind kind)
{
    if (kind == Kind::Program) {
        TMsgBoxFrm::ShowMessage(text);
        return;
    }
    QMessageBox::information(QApplication::activeWindow(), QStringLiteral("衡素诊疗台"), text);
}

} // namespace hs
