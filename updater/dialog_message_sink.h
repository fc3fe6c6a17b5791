#pragma once

#include "data/db/message_sink.h"

#include <QPointer>
#include <QWidget>

namespace hs {

// The platform's standard message dialog over the updater window, with the
// caption of the window and its button in Chinese ("确定") whatever
// translations the machine has.
class DialogMessageSink final : public MessageSink
{
public:
    void setWindow(QWidget *window) { m_window = window; }
    void showMessage(const QString &text, Kind kind) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace hs
