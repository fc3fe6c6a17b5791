#include "tests/support/recording_sink.h"

#include <algorithm>

namespace hs::test {

void RecordingSink::showMessage(const QString &text, Kind kind)
{
    messages.append({ text, kind });
}

QStringList RecordingSink::texts() const
{
    QStringList out;
    for (const Message &m : messages)
        out.append(m.text);
    return out;
}

int RecordingSink::count(const QString &text) const
{
    return int(std::count_if(
        messages.begin(), messages.end(), [&](const Message &m) { return m.text == text; }));
}

int RecordingSink::count(const QString &text, Kind kind) const
{
    return int(std::count_if(messages.begin(), messages.end(),
        [&](const Message &m) { return m.text == text && m.kind == kind; }));
}

} // namespace hs::test
