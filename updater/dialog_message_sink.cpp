/*
 * Shows a message in a modal information box, whatever its kind, and blocks until it is dismissed;
 * Enter and Escape both act on the one button.
 */
#include "updater/dialog_message_sink.h"

#include <QMessageBox>
#include <QPushButton>

namespace hs {

void DialogMessageSink::showMessage(const QString &text, Kind)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("衡素AI经方系统更新助手"), text,
        QMessageBox::NoButton, m_window);
    box.setObjectName(QStringLiteral("renovaMessage"));
    QPushButton *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace hs
