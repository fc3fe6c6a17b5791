#pragma once

#include "data/db/message_sink.h"
#include "updater/process_finder.h"
#include "updater/process_launcher.h"
#include "updater/update_layout.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace hs::test {

// Building blocks of the updater tests: releases made with libzip and signed
// with a throw-away key, program folders to install into, and fakes for the
// process table and the launcher.

struct ZipEntry
{
    QByteArray name;
    QByteArray data;
    bool directory = false;
    quint32 unixMode = 0; // with type bits; 0 leaves libzip's default
    bool deflate = true;
};

QByteArray makeZip(const QList<ZipEntry> &entries);
// The deflated entry `name` claims to unpack to `claimed` bytes (it unpacks to more).
QByteArray understateSize(QByteArray zip, const QByteArray &name, quint32 claimed);

QByteArray programScript(const QString &word); // a shell program printing word
QByteArray sqliteFile(const QString &word); // an SQLite file with table ver(v) = word

struct Release
{
    QString version = QStringLiteral("2.1");
    QByteArray program = programScript(QStringLiteral("new"));
    QByteArray database = sqliteFile(QStringLiteral("new"));
    QByteArray zip() const; // hengsu, db/, db/loc.db
};

struct SignedRelease
{
    QByteArray zip;
    QByteArray manifest;
    QByteArray signature;
};

// The publisher's key of the tests, and a second one nobody trusts.
QString trustedPublicKey();
QByteArray signWithTrustedKey(const QByteArray &message);
QByteArray signWithOtherKey(const QByteArray &message);
QString trustedPublicKeyPem();
// The manifest states each entry's size as the zip declares it, or as given
// in `stated` (a lie the archive is then checked against).
SignedRelease signRelease(
    const QByteArray &zip, const QString &version, const QMap<QByteArray, qint64> &stated = {});

// Puts a release into a staging folder as a finished download would.
void stage(const UpdateLayout &layout, const SignedRelease &release);

// A program folder with hengsu and db/loc.db of the "old" version and a
// db/set.ini naming the accepted version.
struct ProgramFolder
{
    explicit ProgramFolder(const QString &root, const QString &accepted = QStringLiteral("2.1"),
        const QString &installed = QStringLiteral("2.0"));
    QString dir;
    UpdateLayout layout() const { return UpdateLayout { dir }; }
    void stage(const SignedRelease &release) const { test::stage(layout(), release); }
    QString run() const; // output of the installed hengsu, "" when it does not run
    QString setIni(const QString &key) const; // Version/<key>
    QString setIniPath() const { return dir + QStringLiteral("/db/set.ini"); }
};

// Relative path -> type, mode and SHA-256 of every entry below root.
QMap<QString, QString> treeDigest(const QString &root);

class FakeFinder final : public ProcessFinder
{
public:
    bool running = false;
    mutable QStringList asked;
    bool FindProcess(const QString &exePath) const override
    {
        asked << exePath;
        return running;
    }
};

class RecordingLauncher final : public ProcessLauncher
{
public:
    struct Start
    {
        QString program;
        QStringList args;
        QString workingDir;
    };
    QList<Start> starts;
    bool fails = false; // the program cannot be started
    bool startDetached(
        const QString &program, const QStringList &args, const QString &workingDir) override
    {
        starts.append({ program, args, workingDir });
        return !fails;
    }
};

// Runs the event loop until done() or the timeout; false on timeout.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000);

} // namespace hs::test
