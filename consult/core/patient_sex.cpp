#include "consult/core/patient_sex.h"

namespace hs::consult {

QString PatientSexCode(const QString &sexBox)
{
    const QString s = sexBox.trimmed();
    if (s == QStringLiteral("男"))
        return QStringLiteral("1");
    if (s == QStringLiteral("女"))
        return QStringLiteral("2");
    return {};
}

bool GenderSuits(const QString &gender, const QString &sexCode)
{
    return sexCode.isEmpty() || gender == QStringLiteral("3") || gender == sexCode;
}

} // namespace hs::consult
