/*
 * Converts text between GBK and UTF-8 through iconv, with one converter per thread and direction,
 * and measures or trims UTF-8 text. Pure ASCII input is returned unchanged without calling iconv.
 * An unconvertible spot does not stop a conversion: it becomes one replacement, and conversion
 * resumes after it.
 */
#include "kit/codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace kit {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Bytes of the (possibly broken) UTF-8 sequence at p: the lead byte and the continuation
// bytes that follow it, at most as many as the lead announces.
std::size_t Utf8SequenceLength(const char* p, std::size_t left)
{
    const auto lead = static_cast<unsigned char>(p[0]);
    // A lead byte from 0xF0 announces four bytes, from 0xE0 three, and from 0xC0 two; any other
    // byte counts as one. For example, E4 B8 followed by 'A' gives 2, so 'A' is still converted.
    std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t n = 1;
    while (n < expected && n < left && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) ++n;
    return n;
}

// One iconv descriptor per thread and direction: descriptors are not shareable.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts input; on an unconvertible sequence appends replacement and skips
    // skipLength(sequence, bytes left) bytes.
    template <typename SkipLength>
    std::string Run(std::string_view input, std::string_view replacement, SkipLength skipLength)
    {
        std::string out;
        // Starts with twice the input plus 16 bytes; each E2BIG below doubles it.
        out.resize(input.size() * 2 + 16);
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t written = 0;
        // Resets any shift state that a thread-local descriptor may keep from its last call.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            // Recomputed on each pass, because resizing may move the buffer.
            char* outPtr = out.data() + written;
            std::size_t outLeft = out.size() - written;
            std::size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            written = out.size() - outLeft;
            if (rc != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL (truncated sequence at the end)
            std::size_t skip = skipLength(in, inLeft);
            in += skip;
            inLeft -= skip;
            // Room is made first, so the replacement overwrites bytes beyond written instead of
            // growing the string.
            out.resize(std::max(out.size(), written + replacement.size() + 16));
            out.replace(written, replacement.size(), replacement);
            written += replacement.size();
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(written);
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::string GbkToUtf8(std::string_view gbk)
{
    if (IsAscii(gbk)) return std::string(gbk);
    thread_local Converter converter("UTF-8", "GBK");
    return converter.Run(gbk, kReplacementUtf8, [](const char*, std::size_t) { return std::size_t{1}; });
}

std::string Utf8ToGbk(std::string_view utf8)
{
    if (IsAscii(utf8)) return std::string(utf8);
    thread_local Converter converter("GBK", "UTF-8");
    // A broken sequence, or a valid character that GBK lacks, is skipped whole and becomes one
    // '?'.
    return converter.Run(utf8, "?", Utf8SequenceLength);
}

std::size_t GbkLength(std::string_view utf8)
{
    if (IsAscii(utf8)) return utf8.size();
    return Utf8ToGbk(utf8).size();
}

std::string_view Utf8Prefix(std::string_view utf8, std::size_t maxBytes)
{
    if (utf8.size() <= maxBytes) return utf8;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return utf8.substr(0, end);
}

}  // namespace kit
