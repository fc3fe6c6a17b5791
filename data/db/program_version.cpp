#include "data/db/program_version.h"

namespace hs {

QString programVersion()
{
    return QStringLiteral(HS_PROGRAM_VERSION);
}

} // namespace hs
