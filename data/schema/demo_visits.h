#pragma once

#include "data/db/install_settings.h"

#include <QDate>
#include <QString>

namespace hs {

class Cipher;
class PlaceDb;

// A few patients of the demo clinic with visits today, earlier this year and
// last year (in last year's archive, when the installation has it), so the
// visit list and the record history have something to show.
bool addDemoVisits(const InstallSettings &settings, PlaceDb &tcm, const Cipher &cipher, int shopId,
    const QString &userId, const QDate &today, QString *error);

} // namespace hs
