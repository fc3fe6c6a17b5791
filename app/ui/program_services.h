#pragma once

#include "app/core/app_env.h"
#include "app/core/loader_knowledge_loads.h"
#include "app/ui/desktop_launcher.h"
#include "app/ui/dialog_question_box.h"
#include "data/db/dmserver.h"
#include "data/db/install_settings.h"
#include "data/text/cipher.h"
#include "data/text/clock.h"

namespace hs {

class MessageSink;
class QuestionBox;

// The services a running program hands its windows, made from the
// installation in its program folder: the settings, the data module, the
// cipher, the clock, the launcher, the platform's questions, the knowledge
// loads, and `confirm` for the questions about the doctor's work. Settings
// that could not be read are said through the sink; the services still come
// up (the data module then reports what it cannot reach).
class ProgramServices
{
public:
    ProgramServices(const QString &programDir, MessageSink &sink, QuestionBox &confirm);
    ProgramServices(const ProgramServices &) = delete;
    ProgramServices &operator=(const ProgramServices &) = delete;

    const InstallSettings &settings() const { return m_settings; }
    const Clock &clock() const { return m_clock; }
    const AppEnv &env() const { return m_env; }

private:
    InstallSettings m_settings;
    TDMServer m_db;
    Cipher m_cipher;
    SystemClock m_clock;
    DesktopLauncher m_launcher;
    DialogQuestionBox m_question;
    LoaderKnowledgeLoads m_loads;
    AppEnv m_env;
};

} // namespace hs
