#pragma once

#include <QString>

namespace hs {

class Launcher;
class MessageSink;

// Opens a page of the knowledge site in the browser. A local page (file://)
// that does not exist, or a browser that cannot be started, is reported in
// the program's message box instead of doing nothing. True when opened.
bool OpenKnowledgePage(Launcher &launcher, MessageSink &sink, const QString &url);

} // namespace hs
