// The data module's operations, run on both backends.
#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_installation.h"

#include <QDate>
#include <QFile>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>

using namespace hs;
using namespace hs::test;
using Backend = InstallSettings::Backend;
using Kind = MessageSink::Kind;

namespace {

// Compared as exact text with what the sink receives, so a change of wording in the module has to
// be repeated here.
const QString kNetworkError = QStringLiteral("网络异常，获取数据失败");

// A loopback port nobody listens on (bound, read, released).
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the kernel to pick a free one;
    // getsockname() then reads back which port it chose.
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Port 1 is the fallback returned when bind() or getsockname() fails.
    int port = 1;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// Reads on from the query's current position, so a row already fetched with next() is not in the
// list. A null query gives an empty list, just like a result without rows; tests that must tell
// the two apart check the pointer or the sink as well. Afterwards the query stands past its last
// row.
QStringList column(QSqlQuery *q, int index = 0)
{
    QStringList values;
    while (q && q->next())
        values.append(q->value(index).toString());
    return values;
}

// Gives each test, once per backend, a fresh installation and a TDMServer working on it. Test data
// goes in through the installation, the calls under test go through db, and messages for the user
// collect in sink.
class DataModuleTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override { start(TestInstallation::Options {}); }

    // Kept apart from SetUp() so that a test can build a second installation with other options.
    // The skip and the assertions leave this function alone; when it was called from SetUp(),
    // gtest then passes over the test body but still runs TearDown().
    void start(TestInstallation::Options options)
    {
        // The new installation is built before the assignment destroys the old one. A test that
        // calls start() again has to reset db first, or the module would still be using the old
        // installation while it is removed.
        inst = std::make_unique<TestInstallation>(GetParam(), options);
        if (!inst->skipReason().isEmpty())
            GTEST_SKIP() << inst->skipReason().toStdString();
        ASSERT_TRUE(inst->isValid()) << inst->error().toStdString();
        // The module gets the sink at construction, so messages raised while it starts up are
        // recorded too.
        db = std::make_unique<TDMServer>(inst->settings(), &sink);
    }

    void TearDown() override
    {
        db.reset(); // connections go before the database they use
        inst.reset();
    }

    // Runs through the installation and not through db, so preparing data does not depend on the
    // module being tested. A failed assertion returns from this helper and marks the test as
    // failed, but the calling test body carries on.
    void setup(const QString &sql)
    {
        QString error;
        ASSERT_TRUE(inst->exec(sql, &error)) << sql.toStdString() << ": " << error.toStdString();
    }

    // The same for the local file, whose tables are written without a schema prefix.
    void setupLocal(const QString &sql)
    {
        QString error;
        ASSERT_TRUE(inst->execLocal(sql, &error))
            << sql.toStdString() << ": " << error.toStdString();
    }

    // Settings under which no server catalogue can be reached.
    InstallSettings unreachable() const
    {
        // Works on a copy, so inst->settings() can later be passed to setSettings() to restore the
        // connection.
        InstallSettings s = inst->settings();
        if (GetParam() == Backend::Postgres) {
            s.host = QStringLiteral("127.0.0.1");
            s.port = closedPort();
        } else {
            s.programDir = emptyDir.path(); // no catalogue files there
        }
        return s;
    }

    // Declared before db because members are destroyed in reverse order and the module holds a
    // pointer to this sink.
    RecordingSink sink;
    TempProgramDir emptyDir;
    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<TDMServer> db;
};

TEST_P(DataModuleTest, AResultIsTheModulesOwnObjectAndLastsUntilTheNextCall)
{
    setup("CREATE TABLE tcm.pat (PatId INTEGER, shopId INTEGER, name VARCHAR(40))");
    setup("INSERT INTO tcm.pat VALUES (1, 1, '张三'), (2, 2, '李四'), (3, 2, '王五')");
    const SqlStatement byShop("SELECT name FROM tcm.pat WHERE shopId = :shopId ORDER BY PatId");

    // byShop is const, so each call binds its value on a copy of its own.
    QSqlQuery *first = db->GetDB(SqlStatement(byShop).bind("shopId", 1), true);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->next());
    // This runs on the same query object that first points to, although first had already fetched
    // a row from the earlier result.
    QSqlQuery *second = db->GetDB(SqlStatement(byShop).bind("shopId", 2), true);

    EXPECT_EQ(second, first);
    EXPECT_EQ(column(first), (QStringList { "李四", "王五" })); // the first rows are gone
    QSqlQuery *none = db->GetDB(SqlStatement(byShop).bind("shopId", 3), true);
    ASSERT_NE(none, nullptr); // no row is still a result
    EXPECT_FALSE(none->next());
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_P(DataModuleTest, ACommandListWhoseThirdStatementFailsLeavesNothing)
{
    setup("CREATE TABLE tcm.t (n INTEGER)");
    setupLocal("CREATE TABLE t (n INTEGER)");
    // Server and local file are separate connections, so the rollback is checked on each of them.
    for (const bool server : { true, false }) {
        const QString table = server ? "tcm.t" : "t";
        // The first two inserts succeed before the third fails, so 1 and 2 must be rolled back; a
        // 4 in the table would show that the list ran on after the error.
        const QList<SqlStatement> list {
            SqlStatement(QString("INSERT INTO %1 (n) VALUES (:n)").arg(table)).bind("n", 1),
            SqlStatement(QString("INSERT INTO %1 (n) VALUES (:n)").arg(table)).bind("n", 2),
            SqlStatement("INSERT INTO tcm.no_such_table (n) VALUES (3)"),
            SqlStatement(QString("INSERT INTO %1 (n) VALUES (:n)").arg(table)).bind("n", 4),
        };
        EXPECT_FALSE(db->ExecLstSql(list, server));
        QSqlQuery *q = db->GetDB(QString("SELECT n FROM %1").arg(table), server);
        EXPECT_EQ(column(q), QStringList()) << table.toStdString();
    }
    // A failed query would have left a message, so the empty sink also proves that the empty lists
    // above came from real results and not from null queries.
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_P(DataModuleTest, ACommandListSkipsEmptyEntriesAndCommits)
{
    setup("CREATE TABLE tcm.t (n INTEGER)");
    setupLocal("CREATE TABLE t (n INTEGER)");
    for (const bool server : { true, false }) {
        const QString table = server ? "tcm.t" : "t";
        const QString insert = QString("INSERT INTO %1 (n) VALUES (:n)").arg(table);
        // A default-constructed statement and one of blanks alone are passed over instead of
        // failing the list, which leaves 1 and 2 in the table.
        const QList<SqlStatement> list { SqlStatement(), SqlStatement(insert).bind("n", 1),
            SqlStatement("   "), SqlStatement(insert).bind("n", 2) };
        EXPECT_TRUE(db->ExecLstSql(list, server));
        QSqlQuery *q = db->GetDB(QString("SELECT n FROM %1 ORDER BY n").arg(table), server);
        EXPECT_EQ(column(q), (QStringList { "1", "2" })) << table.toStdString();
    }
}

TEST_P(DataModuleTest, SchemaStatementsRunInACommandList)
{
    // The insert needs the table made by the statement before it, so the list has to be prepared
    // and run one statement at a time, in order.
    EXPECT_TRUE(
        db->ExecLstSql({ SqlStatement("CREATE TABLE tcm.made (n INTEGER)"),
                           SqlStatement("INSERT INTO tcm.made (n) VALUES (:n)").bind("n", 8) },
            true));
    EXPECT_EQ(column(db->GetDB("SELECT n FROM tcm.made", true)), QStringList { "8" });
}

TEST_P(DataModuleTest, ASingleCommandFailsSilently)
{
    setup("CREATE TABLE tcm.t (n INTEGER)");
    EXPECT_TRUE(db->ExecSql(SqlStatement("INSERT INTO tcm.t (n) VALUES (:n)").bind("n", 5), true));
    // Commands report failure by their return value alone, on the server as well as on the local
    // file; the sink stays empty.
    EXPECT_FALSE(db->ExecSql(SqlStatement("INSERT INTO tcm.nothing (n) VALUES (1)"), true));
    EXPECT_FALSE(db->ExecSql(SqlStatement("INSERT INTO nothing (n) VALUES (1)"), false));
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_EQ(column(db->GetDB1("SELECT n FROM tcm.t")), QStringList { "5" });
}

// One way of running a query, wrapped so that operations with different parameters can go through
// the same checks.
struct QueryOperation
{
    // More than a label for the trace: the tests compare it to choose the expected text. Names
    // beginning with "getDBAPI" and the name "GetDBAPI" expect ai_tcm to be reported missing, and
    // "GetDB_Loc" expects the error's own text, so renaming an entry changes what is checked.
    const char *name;
    // The kind of message this operation must send when it fails.
    Kind kind;
    std::function<QSqlQuery *(TDMServer &, const SqlStatement &)> call;
};

const QList<QueryOperation> &serverQueries()
{
    static const QList<QueryOperation> ops {
        { "GetDB", Kind::Program,
            [](TDMServer &d, const SqlStatement &s) { return d.GetDB(s, true); } },
        // The local mode reconnects the server first, so it fails with it.
        { "GetDB local", Kind::Program,
            [](TDMServer &d, const SqlStatement &s) { return d.GetDB(s, false); } },
        { "GetDB1", Kind::Standard,
            [](TDMServer &d, const SqlStatement &s) { return d.GetDB1(s); } },
        { "GetDBAPI", Kind::Standard,
            [](TDMServer &d, const SqlStatement &s) { return d.GetDBAPI(s); } },
        { "getDBAPIPreHerbGrp", Kind::Standard,
            [](TDMServer &d, const SqlStatement &s) { return d.getDBAPIPreHerbGrp(s, 7); } },
    };
    return ops;
}

TEST_P(DataModuleTest, AnUnreachableServerGivesTheNetworkMessageOnceAndIsTriedAgain)
{
    const SqlStatement one("SELECT 1 AS one");
    for (const QueryOperation &op : serverQueries()) {
        SCOPED_TRACE(op.name);
        // Each round breaks the connection and then repairs it on the same TDMServer, so a failure
        // remembered from one operation would show up in the next.
        db->setSettings(unreachable());
        sink.clear();
        EXPECT_EQ(op.call(*db, one), nullptr);
        // Stops here unless there is exactly one message, since the checks below index the first
        // entry. On SQLite, "GetDB local" expects db/tcm.db to be named, just as "GetDB" does.
        ASSERT_EQ(sink.messages.size(), 1);
        // The embedded database names the missing file instead of blaming the network.
        EXPECT_EQ(sink.messages[0].text,
                  GetParam() == Backend::Postgres
                      ? kNetworkError
                      : QStringLiteral("缺少数据库文件 db/%1.db，请与服务商联系")
                            .arg(QString::fromLatin1(op.name) == QLatin1String("GetDBAPI")
                                         || QString::fromLatin1(op.name).startsWith(QLatin1String("getDBAPI"))
                                     ? QStringLiteral("ai_tcm")
                                     : QStringLiteral("tcm")));
        EXPECT_EQ(sink.messages[0].kind, op.kind);

        // Restoring the settings has to be enough for the next call to connect again; the module
        // is not rebuilt.
        db->setSettings(inst->settings());
        sink.clear();
        QSqlQuery *q = op.call(*db, one);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(column(q), QStringList { "1" });
        EXPECT_TRUE(sink.messages.isEmpty());
    }
    // The same broken connection for commands, which return false without a message.
    db->setSettings(unreachable());
    sink.clear();
    EXPECT_FALSE(db->ExecSql(one, true));
    EXPECT_FALSE(db->ExecLstSql({ one }, true));
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_P(DataModuleTest, AFailingQueryShowsItsMessageAndTheNextCallWorks)
{
    // Sound catalogue files (an empty file would be named as damaged).
    for (const char *place : { "tcm", "ai_tcm", "img" })
        setup(QStringLiteral("CREATE TABLE %1.keep_me (x INTEGER)").arg(QLatin1String(place)));
    setupLocal(QStringLiteral("CREATE TABLE keep_me (x INTEGER)"));
    // A copy, because the list returned by serverQueries() is shared and const.
    QList<QueryOperation> ops = serverQueries();
    ops.append({ "GetDB_Loc", Kind::Standard,
        [](TDMServer &d, const SqlStatement &s) { return d.GetDB_Loc(s); } });
    for (const QueryOperation &op : ops) {
        SCOPED_TRACE(op.name);
        sink.clear();
        EXPECT_EQ(op.call(*db, SqlStatement("SELECT * FROM no_such_table")), nullptr);
        ASSERT_EQ(sink.messages.size(), 1);
        EXPECT_EQ(sink.messages[0].kind, op.kind);
        if (QString(op.name) == "GetDB_Loc") // the error's own text
            EXPECT_TRUE(sink.messages[0].text.contains("no_such_table"));
        else
            EXPECT_EQ(sink.messages[0].text, kNetworkError);
        // Runs the same operation again, so an error left on its query object or connection would
        // make this fail.
        EXPECT_EQ(column(op.call(*db, SqlStatement("SELECT 2"))), QStringList { "2" });
    }
}

TEST_P(DataModuleTest, TheHerbGroupQueryKeepsItsPrimaryIdOnlyWhileItsResultIsGood)
{
    setup("CREATE TABLE ai_tcm.pre_herb_grp (id INTEGER, symId INTEGER, syn VARCHAR(20))");
    setup("INSERT INTO ai_tcm.pre_herb_grp VALUES (1, 42, '气虚')");
    const SqlStatement bySym
        = SqlStatement("SELECT syn FROM ai_tcm.pre_herb_grp WHERE symId = :symId")
              .bind("symId", 42);

    // The 42 is passed twice: bound into the SQL and given separately as the id to remember. The
    // module hands back its own query object, so the rows and the id can be read later through
    // qryPreHerbGrp() and qryPreHerbGrpTag().
    QSqlQuery *q = db->getDBAPIPreHerbGrp(bySym, 42);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q, db->qryPreHerbGrp());
    EXPECT_EQ(db->qryPreHerbGrpTag(), 42);
    EXPECT_TRUE(q->isActive());
    EXPECT_EQ(column(q), QStringList { "气虚" });
    // column() has run past the last row, and going back needs a scrollable result. Making this
    // query forward-only would break it, because Qt then refuses first().
    ASSERT_TRUE(q->first()); // the cache moves back to the first row
    EXPECT_EQ(q->value(0).toString(), "气虚");

    // After a failure the id falls back to 0 and the query is inactive, so a caller comparing ids
    // cannot take the old 42 for a usable result.
    EXPECT_EQ(db->getDBAPIPreHerbGrp(SqlStatement("SELECT * FROM ai_tcm.nothing"), 43), nullptr);
    EXPECT_EQ(db->qryPreHerbGrpTag(), 0);
    EXPECT_FALSE(db->qryPreHerbGrp()->isActive());
}

TEST_P(DataModuleTest, AMissingLocalFileIsReportedAtStartAndFailsEveryLocalQuery)
{
    // The module from SetUp() has to let go of its connections before start() replaces the
    // installation under it.
    db.reset();
    start({ .createCatalogues = true, .createLocalFile = false });
    // The sink has not been cleared since SetUp(), so the count of one also shows that the normal
    // start raised no message.
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].text, "缺少loc.db文件，请与服务商联系");
    EXPECT_EQ(sink.messages[0].kind, Kind::Program);
    EXPECT_FALSE(db->hasLocalFile());

    sink.clear();
    EXPECT_EQ(db->GetDB_Loc("SELECT 1"), nullptr);
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].kind, Kind::Standard);
    EXPECT_FALSE(sink.messages[0].text.isEmpty());
    EXPECT_NE(sink.messages[0].text, kNetworkError);
    // SQLite normally creates a missing file when it opens one, so a write is the call most likely
    // to leave an empty loc.db behind.
    EXPECT_FALSE(db->ExecSql("CREATE TABLE t (n INTEGER)", false));
    EXPECT_FALSE(QFile::exists(inst->dir().filePath("db/loc.db"))); // never created empty
    EXPECT_NE(db->GetDB("SELECT 1", true), nullptr); // the server still works
}

TEST_P(DataModuleTest, ReservedNamesInBracketsWork)
{
    // PostgreSQL has no bracket quoting, so these names have to be translated before they reach
    // it, while SQLite accepts them as written.
    setup("CREATE TABLE tcm.[user] (id INTEGER, shopId INTEGER, userid VARCHAR(20), "
          "pwd VARCHAR(64), name VARCHAR(20))");
    setup("CREATE TABLE ai_tcm.syn (ID INTEGER, Name VARCHAR(40), [OR] VARCHAR(10))");
    setup("INSERT INTO ai_tcm.syn (ID, Name, [OR]) VALUES (5, '肝郁', '12')");
    // The last value is bound as ":name" with its colon and the others without; both forms must
    // reach their placeholder, which the name read back below confirms.
    ASSERT_TRUE(db->ExecSql(SqlStatement("INSERT INTO tcm.[user] (id, shopId, userid, pwd, name) "
                                         "VALUES (:id, :shopId, :userid, :pwd, :name)")
                                .bind("id", 1)
                                .bind("shopId", 3)
                                .bind("userid", "13800000000")
                                .bind("pwd", "ABCDEF")
                                .bind(":name", "医生"),
        true));

    QSqlQuery *user = db->GetDB(SqlStatement("SELECT id, name FROM tcm.[user] WHERE userid = "
                                             ":userid AND pwd = :pwd")
                                    .bind("userid", "13800000000")
                                    .bind("pwd", "ABCDEF"),
        true);
    ASSERT_NE(user, nullptr);
    ASSERT_TRUE(user->next());
    EXPECT_EQ(user->value("name").toString(), "医生");

    QSqlQuery *syn
        = db->GetDBAPI(SqlStatement("SELECT [OR] FROM ai_tcm.syn WHERE ID = :id").bind("id", 5));
    EXPECT_EQ(column(syn), QStringList { "12" });
}

TEST_P(DataModuleTest, SearchesIgnoreLetterCaseAndAPlaceholderMayRepeat)
{
    setupLocal("CREATE TABLE aliases (id INTEGER, pinyin VARCHAR(20))");
    setupLocal("INSERT INTO aliases VALUES (1, 'TXT'), (2, 'XTT'), (3, 'ABC')");
    // A single bind fills both uses of :p. The lower-case "tx%" finds "TXT" but not "XTT", so row
    // 1 alone comes back.
    QSqlQuery *q = db->GetDB_Loc(
        SqlStatement("SELECT id FROM aliases WHERE pinyin LIKE :p OR pinyin LIKE :p ORDER BY id")
            .bind("p", "tx%"));
    EXPECT_EQ(column(q), QStringList { "1" });
}

TEST_P(DataModuleTest, TheVisitNumberFollowsTheHighestOfTheClinicAndPatient)
{
    sink.clear();
    // A failed query counts as no earlier visit and gives "1" instead of an empty string.
    EXPECT_EQ(GetClinicTimes(*db, "1", "7"), "1"); // no table: the query fails
    setup("CREATE TABLE tcm.his_reg_a (id INTEGER, shopId INTEGER, patId INTEGER, "
          "clinicTimes INTEGER)");
    setup("INSERT INTO tcm.his_reg_a VALUES (1, 1, 7, 3), (2, 1, 7, 5), (3, 2, 7, 9), "
          "(4, 1, 8, 2), (5, 1, 9, NULL)");
    // The result is the highest clinicTimes plus one for rows matching both shop and patient. Shop
    // 1 with patient 7 has 3 and 5, giving 6; the 9 belongs to shop 2 and gives 10 there. A NULL
    // maximum (patient 9) and no matching row (patient 10, shop 3) both give 1.
    const struct
    {
        const char *shopId, *patId, *expected;
    } cases[] = { { "1", "7", "6" }, { "2", "7", "10" }, { "1", "8", "3" }, { "1", "9", "1" },
        { "1", "10", "1" }, { "3", "7", "1" } };
    for (const auto &c : cases)
        EXPECT_EQ(GetClinicTimes(*db, c.shopId, c.patId), c.expected) << c.shopId << "/" << c.patId;
}

TEST_P(DataModuleTest, EarlierYearsAreReachedByTheirSchemaName)
{
    // Added after the module was constructed, so the schema name must resolve for a catalogue that
    // was absent at that time.
    ASSERT_TRUE(inst->addCatalogue("tcm_2023"));
    setup("CREATE TABLE tcm_2023.his_reg_a (outpatNum VARCHAR(40), shopId INTEGER)");
    setup("INSERT INTO tcm_2023.his_reg_a VALUES ('230105_00001101010', 1)");
    QSqlQuery *q = db->GetDB(
        SqlStatement("SELECT outpatNum FROM tcm_2023.his_reg_a WHERE shopId = :s").bind("s", 1),
        true);
    EXPECT_EQ(column(q), QStringList { "230105_00001101010" });
}

TEST_P(DataModuleTest, ServerTimesAreLocalAndCompareWithBoundDays)
{
    // wrDate is left to its default. SQLite's own CURRENT_TIMESTAMP is in UTC: at 10:00 in a UTC+8
    // zone it would store 02:00, which fails the bound of one hour ago (09:00) tested below.
    setup("CREATE TABLE tcm.his_reg_a (id INTEGER, shopId INTEGER, "
          "wrDate TIMESTAMP DEFAULT CURRENT_TIMESTAMP)");
    ASSERT_TRUE(db->ExecSql(
        SqlStatement("INSERT INTO tcm.his_reg_a (id, shopId) VALUES (1, :s)").bind("s", 1), true));
    const QDate today = QDate::currentDate();
    const SqlStatement since("SELECT wrDate FROM tcm.his_reg_a WHERE shopId = :s AND wrDate >= :d");
    const QDateTime now = QDateTime::currentDateTime();
    // A plain date, a midnight and an exact time all have to compare correctly with the stored
    // value, whatever form each backend stores it in.
    const QList<QVariant> matching { today, today.startOfDay(), now.addSecs(-3600) };
    for (const QVariant &day : matching) {
        QSqlQuery *q = db->GetDB(SqlStatement(since).bind("s", 1).bind("d", day), true);
        ASSERT_NE(q, nullptr);
        ASSERT_TRUE(q->next()) << day.toString().toStdString();
        const QDateTime written = sqlDateTime(q->value(0));
        // Two minutes allow for the running time of the test while still exposing a time zone
        // offset.
        EXPECT_LE(qAbs(written.secsTo(now)), 120);
    }
    // Bounds that lie after the row: the query succeeds, hence the non-null pointer, but returns
    // nothing.
    const QList<QVariant> later { today.addDays(1), now.addSecs(3600) };
    for (const QVariant &day : later) {
        QSqlQuery *q = db->GetDB(SqlStatement(since).bind("s", 1).bind("d", day), true);
        ASSERT_NE(q, nullptr);
        EXPECT_FALSE(q->next()) << day.toString().toStdString();
    }
}

TEST_P(DataModuleTest, AChangeOfBackendKeepsTheQueryObjects)
{
    QSqlQuery *before = db->GetDB("SELECT 1", true);
    ASSERT_NE(before, nullptr);
    // The copy is switched to the other backend, then both the directory and the host and port are
    // overridden, so it is unreachable whichever backend it now names.
    InstallSettings other = unreachable();
    other.backend = GetParam() == Backend::Sqlite ? Backend::Postgres : Backend::Sqlite;
    other.programDir = emptyDir.path();
    other.host = QStringLiteral("127.0.0.1");
    other.port = closedPort();
    db->setSettings(other);
    EXPECT_EQ(db->GetDB("SELECT 1", true), nullptr);
    // The pointer obtained before the switch must still be valid here; its old result is gone.
    EXPECT_FALSE(before->isActive());

    db->setSettings(inst->settings());
    // The same address comes back, so callers may keep a query pointer across setSettings(),
    // though not the rows it held.
    EXPECT_EQ(db->GetDB("SELECT 1", true), before);
    EXPECT_EQ(column(before), QStringList { "1" });
}

TEST_P(DataModuleTest, ThePictureQueryIsRunByItsCaller)
{
    const char *blob = GetParam() == Backend::Postgres ? "BYTEA" : "BLOB";
    setup(QString("CREATE TABLE img.img_bs (shopid INTEGER, img %1)").arg(blob));
    // With 300 bytes every value from 0 to 255 occurs, and the pattern starts over at index 256. A
    // zero byte that ended the data early, or a text conversion, would change the picture read
    // back.
    QByteArray picture(300, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i % 256);

    QSqlQuery *q = db->qryImg();
    // The caller prepares this query itself, so it must pass the SQL through adapt(), and the
    // placeholder names given to bindValue() need their colon.
    ASSERT_TRUE(q->prepare(db->adapt("INSERT INTO img.img_bs (shopid, img) VALUES (:s, :img)")));
    q->bindValue(":s", 4);
    q->bindValue(":img", picture);
    ASSERT_TRUE(q->exec());

    q = db->qryImg();
    ASSERT_TRUE(q->prepare(db->adapt("SELECT img FROM img.img_bs WHERE shopid = :s")));
    q->bindValue(":s", 4);
    ASSERT_TRUE(q->exec());
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->value(0).toByteArray(), picture);
}

// Creates every test above once for each backend in allBackends(); one that cannot run here is
// skipped in start() with its reason.
INSTANTIATE_TEST_SUITE_P(Backends, DataModuleTest, ::testing::ValuesIn(allBackends()),
    backendTestName<::testing::TestParamInfo<Backend>>);

} // namespace
