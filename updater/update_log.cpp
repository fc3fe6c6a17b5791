/*
 * Defines the logging category that the updater's sources write to.
 */
#include "updater/update_log.h"

namespace hs {

Q_LOGGING_CATEGORY(lcRenova, "hengsu.update.renova")

} // namespace hs
