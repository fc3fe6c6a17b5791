#pragma once

#include <QString>

namespace hs {

// Where the data layer and the windows' logic send their messages. The program
// shows them in its own message box or the platform's standard dialog; tests
// install a sink that records them.
class MessageSink
{
public:
    enum class Kind {
        Program,  // the program's own message box
        Standard, // the platform's standard message dialog
    };
    virtual ~MessageSink() = default;
    virtual void showMessage(const QString &text, Kind kind = Kind::Program) = 0;
};

} // namespace hs
