#include "data/schema/demo_visits.h"

#include "data/db/place_db.h"
#include "data/text/cipher.h"
#include "data/text/clinic_utils.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace hs {

namespace {

struct DemoPat
{
    const char *name;
    const char *gender;
    int age;
    const char *tel;
    const char *address;
};

// The fee is what the orders are worth, as the visit save reckons it: the
// herbs' dose times price for every dose, and each treatment's price, rounded
// once (5.49 + 60 = 65; 5.20 x 7 = 36).
struct DemoRecord
{
    const char *tcmDisease;
    const char *symIds;
    const char *prContent;
    const char *fee;
    const char *returnPhone;
};

const DemoPat kPats[] = {
    { "王秀英", "女", 56, "13812345678", "城南路18号" },
    { "李建国", "男", 63, "13900001234", "建设路6号" },
    { "陈晓燕", "女", 34, "13611112222", "和平街22号" },
    { "张伟", "男", 45, "13700005555", "新华路9号" },
};

const DemoRecord kRecords[] = {
    { "感冒，风寒束表证", "0,1,3,1|0,36,3,0|0,73,3,0|5,455,3,0|6,524,3,0|9,1,3,0|10,117,3,0",
        "1|1,9,0.06|2,6,0.04|256,9,0.10|304,3,0.05|3,水煎服,每日2次,饭后温服,先煎麻黄"
        "&4|3009,1,30|3126,1,30|平补平泻，留针20分钟",
        "65", "痊愈" },
    { "不寐，心脾两虚证", "0,248,3,1|0,133,3,0|5,434,3,0|6,502,3,0|9,11,3,0|10,63,3,0",
        "1|299,15,0.10|327,10,0.10|271,15,0.10|126,12,0.10|7,水煎服,每日2次,睡前服,", "36",
        "好转" },
    { "", "", "", "0", "" },
};

// Visit i of patient p: which record, how many days before today, and where.
struct DemoVisit
{
    int pat;
    int record;
    QDateTime at;
    int times;
    bool lastYear;
};

} // namespace

bool addDemoVisits(const InstallSettings &settings, PlaceDb &tcm, const Cipher &cipher, int shopId,
    const QString &userId, const QDate &today, QString *error)
{
    QSqlQuery q(tcm.db());
    q.prepare(QStringLiteral("SELECT id FROM \"user\" WHERE shopId = ? AND userid = ?"));
    q.addBindValue(shopId);
    q.addBindValue(userId);
    if (!q.exec() || !q.next()) {
        *error = QStringLiteral("demo visits: %1").arg(q.lastError().text());
        return false;
    }
    const int drId = q.value(0).toInt();
    q.finish();

    const int lastYear = today.year() - 1;
    QList<int> patIds;
    for (const DemoPat &p : kPats) {
        const QString tel = QString::fromUtf8(p.tel);
        if (!tcm.exec(QStringLiteral("INSERT INTO pat (shopId, name, gender, age, tel, tel1, "
                                     "address, wrDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                { shopId, QString::fromUtf8(p.name), QString::fromUtf8(p.gender), p.age,
                    cipher.EnCrypt(tel), tel.right(4).toInt(),
                    cipher.EnCrypt(QString::fromUtf8(p.address)),
                    QStringLiteral("%1-03-02 00:00:00").arg(lastYear) },
                error))
            return false;
        q.prepare(QStringLiteral("SELECT MAX(PatId) FROM pat WHERE shopId = ?"));
        q.addBindValue(shopId);
        if (!q.exec() || !q.next()) {
            *error = q.lastError().text();
            return false;
        }
        patIds.append(q.value(0).toInt());
        q.finish();
    }

    // Earlier this year, but never before New Year or in the future.
    // Today's visits came in during the last hours, never in the future.
    auto earlierToday = [&](int minutesAgo) {
        const int secs
            = qMax(0, QTime::currentTime().msecsSinceStartOfDay() / 1000 - minutesAgo * 60);
        return QDateTime(today, QTime(0, 0).addSecs(secs));
    };
    auto thisYear = [&](int daysAgo, int hour) {
        const QDate d = today.addDays(-daysAgo);
        return QDateTime(d.year() == today.year() ? d : QDate(today.year(), 1, 1), QTime(hour, 0));
    };
    const DemoVisit visits[] = {
        { 0, 0, QDateTime(QDate(lastYear, 3, 2), QTime(9, 30)), 1, true },
        { 0, 1, QDateTime(QDate(lastYear, 9, 14), QTime(10, 10)), 2, true },
        { 1, 1, QDateTime(QDate(lastYear, 11, 20), QTime(15, 0)), 1, true },
        { 0, 0, thisYear(20, 9), 3, false },
        { 1, 1, thisYear(6, 14), 2, false },
        { 0, 1, earlierToday(95), 4, false },
        { 2, 0, earlierToday(60), 1, false },
        { 3, 2, earlierToday(20), 1, false },
    };
    PlaceDb archive(settings, PlaceDb::archivePlace(lastYear));
    QString archiveError;
    const bool haveArchive = archive.open(PlaceDb::Mode::Existing, &archiveError);
    for (const DemoVisit &v : visits) {
        if (v.lastYear && !haveArchive)
            continue;
        const DemoRecord &r = kRecords[v.record];
        // Today's last visit waits for its consultation; the others are done.
        const bool done = !(v.at.date() == today && v.record == 2);
        const QString number = GetOutpatNum(QString::number(shopId), v.at);
        PlaceDb &place = v.lastYear ? archive : tcm;
        if (!place.exec(QStringLiteral("INSERT INTO his_reg_a (outpatNum, shopId, patId, drId, "
                                       "clinicTimes, tcmDisease, symIds, prContent, fee, "
                                       "returnPhone, wrDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                       "?, ?)"),
                { number, shopId, patIds.at(v.pat), drId, v.times,
                    done ? QString::fromUtf8(r.tcmDisease) : QString(), QString::fromUtf8(r.symIds),
                    QString::fromUtf8(r.prContent), QString::fromUtf8(r.fee),
                    v.at.date() == today ? QString() : QString::fromUtf8(r.returnPhone), v.at },
                error))
            return false;
    }
    return true;
}

} // namespace hs
