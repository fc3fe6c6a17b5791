#pragma once

#include <QString>

namespace hs {

class Cipher;
class PlaceDb;
class TDMServer;

// The cipher key text of an installation: 23 printable ASCII characters.
inline constexpr int kKeyTextLength = 23;

// A fresh key text from the system's random source (letters and digits).
QString generateKeyText();

// Empty when the text can serve as a key text, else why not.
QString checkKeyText(const QString &keyText);

// Every database written with a key keeps the cipher of a known text in its
// hs_meta table, so a settings file with another key is caught before it
// writes unreadable rows.
enum class KeyMatch { Matches, Differs, Unknown /* nothing stored yet */, Failed };

KeyMatch compareInstallationKey(PlaceDb &place, const Cipher &cipher, QString *error);
// The same check on the clinic data through the data module (schema tcm).
KeyMatch compareInstallationKey(TDMServer &db, const Cipher &cipher);
bool storeInstallationKeyCheck(PlaceDb &place, const Cipher &cipher, QString *error);

} // namespace hs
