#pragma once

#include <QString>

namespace hs {

class Cipher;
class Clock;
class KnowledgeLoads;
class Launcher;
class MessageSink;
class QuestionBox;
class TDMServer;

// What the windows reach outside themselves. The program fills it with the
// real services; tests with recording or scripted ones.
struct AppEnv
{
    TDMServer *db = nullptr;
    const Cipher *cipher = nullptr;
    MessageSink *sink = nullptr;
    const Clock *clock = nullptr;
    Launcher *launcher = nullptr;
    QuestionBox *question = nullptr;
    KnowledgeLoads *loads = nullptr; // may be null: the loads then fail
    QString programDir;
    QString siteBase;

    QString dbDir() const { return programDir + QStringLiteral("/db"); }
};

} // namespace hs
