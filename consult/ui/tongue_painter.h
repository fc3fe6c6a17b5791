#pragma once

#include "consult/core/tongue_look.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace hs::consult {

// A schematic tongue picture of a look: body colour and shape, coating colour
// and thickness, tip and edge redness, cracks, tooth marks, spots, prickles.
QImage DrawTonguePicture(const TongueLook &look, int width = 480, int height = 400);

// The folder of the tongue pictures below a program folder: image/tongue.
QString TonguePictureDir(const QString &programDir);
// The picture file of a tongue sign, or empty for a name that cannot be a file
// name (a path separator, "..", a control character).
QString TonguePicturePath(const QString &programDir, const QString &name);

struct TonguePictureRun
{
    QStringList written;
    QStringList failed; // "name: reason"
};

// Draws one JPEG per name into image/tongue below the program folder; an
// existing picture is kept unless replace is set.
TonguePictureRun WriteTonguePictures(
    const QString &programDir, const QStringList &names, bool replace = false);

} // namespace hs::consult
