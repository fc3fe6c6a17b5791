#pragma once

#include "app/core/app_env.h"
#include "app/core/knowledge_loads.h"
#include "app/core/launcher.h"
#include "app/core/question_box.h"
#include "data/db/dmserver.h"
#include "data/db/install_settings.h"
#include "data/text/cipher.h"
#include "data/text/clock.h"
#include "tests/support/pg_test_database.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_program_dir.h"

#include <QStringList>

#include <memory>

namespace hs::test {

// Remembers what would have been opened or started.
class RecordingLauncher final : public Launcher
{
public:
    bool openUrl(const QString &url) override
    {
        urls.append(url);
        return opens;
    }
    bool startProcess(const QString &program) override
    {
        programs.append(program);
        return starts;
    }
    QStringList urls;
    QStringList programs;
    bool opens = true;  // what openUrl answers
    bool starts = true; // what startProcess answers
};

// Answers the OK/Cancel questions with a set answer and remembers them.
class ScriptedQuestionBox final : public QuestionBox
{
public:
    bool ask(const QString &text, const QString &caption) override
    {
        asked.append(text);
        captions.append(caption);
        return answer;
    }
    bool answer = false;
    QStringList asked;
    QStringList captions;
};

// The knowledge loads with set outcomes and set alias entries.
class FakeLoads final : public KnowledgeLoads
{
public:
    Outcome GetAliases(TAlieaseList &list) override
    {
        ++calls[0];
        list.insert(list.end(), aliases.begin(), aliases.end());
        return outcomes[0];
    }
    Outcome GetHerbPriceList(TAlieaseList &, const QString &) override
    {
        ++calls[1];
        return outcomes[1];
    }
    Outcome LoadData(DiseaseTable &) override
    {
        ++calls[2];
        return outcomes[2];
    }
    Outcome outcomes[3] = {Outcome::Done, Outcome::Done, Outcome::Done};
    int calls[3] = {0, 0, 0};
    TAlieaseList aliases;
};

// A provisioned installation (tables, key, set.ini) with one clinic account
// and every seam of the windows replaced by a recording one.
class AppFixture
{
public:
    using Backend = InstallSettings::Backend;

    explicit AppFixture(Backend backend = Backend::Sqlite);
    ~AppFixture();

    QString skipReason() const { return m_skipReason; }
    bool isValid() const { return m_error.isEmpty() && m_skipReason.isEmpty(); }
    QString error() const { return m_error; }

    // Adds a staff account; returns its id (0 on failure).
    int addUser(int shopId, const QString &shopName, const QString &userId,
                const QString &password, const QString &name);
    // Rows of a query on the clinic data, each row's values joined by "|".
    QStringList rows(const QString &sql);

    TempProgramDir dir;
    InstallSettings settings;
    RecordingSink sink;
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
    RecordingLauncher launcher;
    ScriptedQuestionBox question;
    FakeLoads loads;
    std::unique_ptr<TDMServer> db;
    std::unique_ptr<Cipher> cipher;
    AppEnv env;

private:
    std::unique_ptr<PgTestDatabase> m_pg;
    QString m_skipReason;
    QString m_error;
};

QString backendLabel(InstallSettings::Backend backend);

} // namespace hs::test
