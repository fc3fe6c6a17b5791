#pragma once

#include "data/db/install_settings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <optional>

namespace hs::admin {

// The --dir option of the commands that work on an installation.
QCommandLineOption programDirOption();

// Whether a command takes arguments besides its options (and checks them itself).
enum class Positional { None, Own };

// Parses a command's arguments. Returns the exit code when the command ends
// here (--help printed: 0; a usage error, such as an argument the command does
// not take, reported: 2), nothing when it goes on.
std::optional<int> parseArguments(QCommandLineParser &parser, const QString &command,
                                  const QStringList &args, Positional positional = Positional::None);

// The absolute program folder --dir names, or the current folder.
QString programDir(const QCommandLineParser &parser);

// Reads the settings of the installation --dir names; reports the failure
// as "<command>: ..." and returns false.
bool loadInstallation(
    const QCommandLineParser &parser, const QString &command, InstallSettings *settings);

} // namespace hs::admin
