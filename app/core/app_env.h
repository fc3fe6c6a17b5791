#pragma once

#include "app/core/question_box.h"

#include <QString>

namespace hs {

class Cipher;
class Clock;
class KnowledgeLoads;
class Launcher;
class MessageSink;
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
    QuestionBox *question = nullptr; // the platform's OK/Cancel (version check)
    // The program's own box with 确定/取消, for questions about the doctor's
    // work (unsaved visit, a visit saved again as new); `question` when null.
    QuestionBox *confirm = nullptr;
    KnowledgeLoads *loads = nullptr; // may be null: the loads then fail
    QString programDir;
    QString siteBase;

    QString dbDir() const { return programDir + QStringLiteral("/db"); }
    // Asks through `confirm` (or `question`); true (go on) when neither is set.
    bool Confirm(const QString &text) const
    {
        QuestionBox *box = confirm ? confirm : question;
        return !box || box->ask(text, QStringLiteral("提示"));
    }
};

} // namespace hs
