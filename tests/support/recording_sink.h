#pragma once

#include "data/db/message_sink.h"

#include <QList>
#include <QStringList>

namespace hs::test {

// A message sink that keeps every message instead of showing it.
//   RecordingSink sink;  TDMServer db(settings, &sink);
//   EXPECT_EQ(sink.count(u"网络异常，获取数据失败"_s), 1);
class RecordingSink : public MessageSink
{
public:
    struct Message
    {
        QString text;
        Kind kind;
    };

    void showMessage(const QString &text, Kind kind = Kind::Program) override;

    QList<Message> messages;
    QStringList texts() const;
    int count(const QString &text) const;
    int count(const QString &text, Kind kind) const;
    void clear() { messages.clear(); }
};

} // namespace hs::test
