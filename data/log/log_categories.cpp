#include "data/log/log_categories.h"

Q_LOGGING_CATEGORY(lcData, "hengsu.data", QtInfoMsg)
Q_LOGGING_CATEGORY(lcKnowledge, "hengsu.knowledge", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLogin, "hengsu.login", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdate, "hengsu.update", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "hengsu.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcConsult, "hengsu.consult", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRx, "hengsu.rx", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRecords, "hengsu.records", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAdmin, "hengsu.admin", QtInfoMsg)
