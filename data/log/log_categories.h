#pragma once

#include <QLoggingCategory>

// One logging category per subsystem. Warnings and errors carry their reason;
// never a password, a key or the cipher text of a secret.
Q_DECLARE_LOGGING_CATEGORY(lcData)
Q_DECLARE_LOGGING_CATEGORY(lcKnowledge)
Q_DECLARE_LOGGING_CATEGORY(lcLogin)
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcConsult)
Q_DECLARE_LOGGING_CATEGORY(lcRx)
Q_DECLARE_LOGGING_CATEGORY(lcRecords)
Q_DECLARE_LOGGING_CATEGORY(lcAdmin)
