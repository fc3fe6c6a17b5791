#pragma once

#include <QString>

namespace hs {

class Launcher;
class MessageSink;

// Opens a page of the knowledge site in the browser. A local page (file://)
// that does not exist, or a browser that cannot be started, is reported in
// the program's message box instead of doing nothing. True when opened.
bool OpenKnowledgePage(Launcher &launcher, MessageSink &sink, const QString &url);

// The site the pages come from: the configured address, or else the pages
// written into the installation (<program>/site/, as a file:// address) when
// they are there; empty when there is neither.
QString KnowledgeSiteBase(const QString &configured, const QString &programDir);

} // namespace hs
