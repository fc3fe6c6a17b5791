#include "app/ui/program_services.h"

#include "app/core/knowledge_page.h"
#include "data/db/message_sink.h"

namespace hs {

namespace {

InstallSettings loadSettings(const QString &programDir, MessageSink &sink)
{
    QString error;
    InstallSettings settings = InstallSettings::load(programDir, &error);
    if (!error.isEmpty())
        sink.showMessage(error, MessageSink::Kind::Standard);
    return settings;
}

} // namespace

ProgramServices::ProgramServices(const QString &programDir, MessageSink &sink, QuestionBox &confirm)
    : m_settings(loadSettings(programDir, sink))
    , m_db(m_settings, &sink)
    , m_cipher(m_settings.keyText)
    , m_loads(m_db, m_cipher)
{
    m_env.db = &m_db;
    m_env.cipher = &m_cipher;
    m_env.sink = &sink;
    m_env.clock = &m_clock;
    m_env.launcher = &m_launcher;
    m_env.question = &m_question;
    m_env.confirm = &confirm;
    m_env.loads = &m_loads;
    m_env.programDir = programDir;
    m_env.siteBase = KnowledgeSiteBase(m_settings.siteBase, programDir);
}

} // namespace hs
