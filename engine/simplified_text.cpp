#include "engine/simplified_text.h"

#include <opencc.h>

#include <mutex>

namespace hs {

namespace {

std::size_t charLen(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    if (c >= 0xF0)
        n = 4;
    else if (c >= 0xE0)
        n = 3;
    else if (c >= 0xC0)
        n = 2;
    return std::min(n, s.size() - i);
}

std::size_t countChars(std::string_view s)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += charLen(s, i))
        ++n;
    return n;
}

// The t2s converter, opened once; the conversion itself keeps no state.
class Converter
{
public:
    static Converter &instance()
    {
        static Converter c;
        return c;
    }
    bool ok() const { return m_handle != reinterpret_cast<opencc_t>(-1); }
    std::string convert(std::string_view s) const
    {
        if (!ok() || s.empty())
            return std::string(s);
        char *out = opencc_convert_utf8(m_handle, s.data(), s.size());
        if (!out)
            return std::string(s);
        std::string r(out);
        opencc_convert_utf8_free(out);
        return r;
    }

private:
    Converter()
    {
        // Debian installs the configurations with the library's data; a bare name is
        // looked up there too.
        m_handle = opencc_open("/usr/share/opencc/" OPENCC_DEFAULT_CONFIG_TRAD_TO_SIMP);
        if (m_handle == reinterpret_cast<opencc_t>(-1))
            m_handle = opencc_open(OPENCC_DEFAULT_CONFIG_TRAD_TO_SIMP);
    }
    ~Converter()
    {
        if (ok())
            opencc_close(m_handle);
    }
    opencc_t m_handle;
};

// Full-width ASCII (U+FF01..U+FF5E) and the ideographic space as plain ASCII; the
// full-width clause marks stay, the recogniser reads both forms.
std::string narrow(std::string_view ch)
{
    if (ch.size() != 3)
        return std::string(ch);
    const auto b0 = static_cast<unsigned char>(ch[0]);
    const auto b1 = static_cast<unsigned char>(ch[1]);
    const auto b2 = static_cast<unsigned char>(ch[2]);
    const unsigned cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    if (cp == 0x3000)
        return " ";
    const bool digitOrLetter = (cp >= 0xFF10 && cp <= 0xFF19) || (cp >= 0xFF21 && cp <= 0xFF3A)
        || (cp >= 0xFF41 && cp <= 0xFF5A);
    if (digitOrLetter || cp == 0xFF0E || cp == 0xFF0D || cp == 0xFF0B || cp == 0xFF05)
        return std::string(1, static_cast<char>(cp - 0xFF00 + 0x20));
    return std::string(ch);
}

} // namespace

bool TraditionalConversionAvailable()
{
    return Converter::instance().ok();
}

SimplifiedText Simplify(std::string_view original)
{
    const Converter &conv = Converter::instance();
    std::string whole = conv.convert(original);
    // The phrase tables may change a phrase's length; then convert character by
    // character so that every character keeps its place.
    const bool aligned = countChars(whole) == countChars(original);
    SimplifiedText out;
    out.text.reserve(original.size());
    out.origin.reserve(original.size() + 1);
    std::size_t j = 0; // position in `whole`
    for (std::size_t i = 0; i < original.size();) {
        const std::size_t n = charLen(original, i);
        std::string ch;
        if (aligned) {
            const std::size_t m = charLen(whole, j);
            ch = whole.substr(j, m);
            j += m;
        } else {
            ch = conv.convert(original.substr(i, n));
        }
        ch = narrow(ch);
        for (std::size_t k = 0; k < ch.size(); ++k)
            out.origin.push_back(i);
        out.text += ch;
        i += n;
    }
    out.origin.push_back(original.size());
    return out;
}

} // namespace hs
