#include "data/text/gbk.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

// QString is handed to iconv as little-endian UTF-16.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "GBK conversion assumes a little-endian host");

namespace hs {

namespace {

// One conversion descriptor per direction and thread: opening one costs far
// more than converting a short name, and a descriptor must not be shared
// between threads.
class Converter
{
public:
    Converter(const char *to, const char *from)
        : m_cd(iconv_open(to, from))
    {
    }
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; returns the number of input bytes left
    // (0 when all converted) and leaves errno as iconv set it.
    size_t run(const char *&in, size_t &inLeft, char *&out, size_t &outLeft)
    {
        char *src = const_cast<char *>(in);
        const size_t r = iconv(m_cd, &src, &inLeft, &out, &outLeft);
        in = src;
        return r == static_cast<size_t>(-1) ? inLeft : 0;
    }

    void reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_cd;
};

Converter &toGbkConverter()
{
    thread_local Converter c("GBK", "UTF-16LE");
    return c;
}

Converter &fromGbkConverter()
{
    thread_local Converter c("UTF-16LE", "GBK");
    return c;
}

bool isAscii(const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QByteArray toGbk(const QString &text)
{
    if (isAscii(text))
        return text.toLatin1();

    // GBK needs at most two bytes for one UTF-16 unit.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    Converter &conv = toGbkConverter();
    if (!conv.valid())
        return QByteArray(text.size(), '?');
    conv.reset();

    const char *in = reinterpret_cast<const char *>(text.constData());
    size_t inLeft = static_cast<size_t>(text.size()) * sizeof(char16_t);
    char *dst = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (conv.run(in, inLeft, dst, outLeft) > 0) {
        if (errno == E2BIG) // cannot happen, see above
            break;
        // A character GBK cannot hold (or a stray surrogate) becomes "?", as
        // the system's ANSI conversion does; a surrogate pair is one character.
        const qsizetype at = (in - reinterpret_cast<const char *>(text.constData()))
            / static_cast<qsizetype>(sizeof(char16_t));
        const bool pair = at + 1 < text.size() && text.at(at).isHighSurrogate()
            && text.at(at + 1).isLowSurrogate();
        const size_t skip = (pair ? 2 : 1) * sizeof(char16_t);
        *dst++ = '?';
        --outLeft;
        in += skip;
        inLeft -= skip;
    }
    out.truncate(static_cast<qsizetype>(dst - out.data()));
    return out;
}

QString fromGbk(const QByteArray &bytes)
{
    bool ascii = true;
    for (const char b : bytes) {
        if (static_cast<unsigned char>(b) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);

    QString out(bytes.size(), Qt::Uninitialized);
    Converter &conv = fromGbkConverter();
    if (!conv.valid())
        return QString(bytes.size(), QChar::ReplacementCharacter);
    conv.reset();

    const char *in = bytes.constData();
    size_t inLeft = static_cast<size_t>(bytes.size());
    char *dst = reinterpret_cast<char *>(out.data());
    size_t outLeft = static_cast<size_t>(out.size()) * sizeof(char16_t);
    while (conv.run(in, inLeft, dst, outLeft) > 0) {
        if (errno == E2BIG)
            break;
        // Invalid or truncated sequence: one replacement character per bad byte.
        const char16_t replacement = QChar::ReplacementCharacter;
        std::memcpy(dst, &replacement, sizeof replacement);
        dst += sizeof replacement;
        outLeft -= sizeof replacement;
        ++in;
        --inLeft;
    }
    out.truncate(static_cast<qsizetype>(
        (dst - reinterpret_cast<char *>(out.data())) / static_cast<qsizetype>(sizeof(char16_t))));
    return out;
}

} // namespace hs
