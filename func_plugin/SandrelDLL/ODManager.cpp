#include "ODManager.h"

#include "kit/codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kLastStandardId = 2047;
constexpr size_t kMaxNameGbkBytes = 99;
constexpr char kNoText[] = "--";

size_t Utf8SequenceLength(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Length of the longest prefix of whole characters that takes at most 99 bytes in code page
// 936 and fits the name buffer.
size_t NameCut(const std::string& name)
{
    if (name.size() <= kMaxNameGbkBytes) return name.size();
    size_t cut = 0;
    size_t gbkBytes = 0;
    while (cut < name.size()) {
        const size_t length = std::min(Utf8SequenceLength(static_cast<unsigned char>(name[cut])), name.size() - cut);
        const size_t characterGbk = length == 1 ? 1 : kit::GbkLength(std::string_view(name).substr(cut, length));
        if (gbkBytes + characterGbk > kMaxNameGbkBytes || cut + length >= kMessageNameSize) break;
        gbkBytes += characterGbk;
        cut += length;
    }
    return cut;
}

// Floor division and remainder, so that positions before bit 0 fall before byte 0.
int64_t ByteOf(int64_t position) { return position >= 0 ? position / 8 : (position - 7) / 8; }
int BitOf(int64_t position) { return static_cast<int>(position - 8 * ByteOf(position)); }

// Adds n bits of data[byte] from bit up at shift; bits at shift 32 or above are dropped.
void AddBits(uint32_t& raw, int& shift, uint8_t byte, int bit, int n)
{
    if (shift < 32) {
        const uint64_t chunk = (uint64_t{byte} >> bit) & ((1u << n) - 1);
        raw = static_cast<uint32_t>(raw | (chunk << shift));
    }
    shift = std::min(shift + n, 32);
}

// Raw bits read as a two's complement number of length bits.
int32_t SignExtend(uint32_t raw, int32_t length)
{
    if (length <= 0 || length >= 32) return static_cast<int32_t>(raw);
    const uint32_t signBit = 1u << (length - 1);
    return static_cast<int32_t>((raw ^ signBit) - signBit);
}

// A quoted text without its first and last characters; other texts unchanged.
std::string_view StripQuotes(std::string_view text)
{
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '"'; })) return text;
    return text.size() < 2 ? std::string_view() : text.substr(1, text.size() - 2);
}

// Writes value at first as "%.2f" of the C locale would write it. Values whose hundredths are plain
// to see from one multiplication are written directly; near-ties and huge values go through
// to_chars, which rounds the exact binary value. Returns the end of the text.
char* FormatHundredths(double value, char* first, char* last)
{
    constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
    const double scaled = std::fabs(value) * 100;
    if (scaled < kExactIntegers) {
        const auto whole = static_cast<uint64_t>(static_cast<int64_t>(scaled));  // one instruction
        const double fraction = scaled - static_cast<double>(whole);
        if (std::fabs(fraction - 0.5) > scaled * 0x1p-50 + 0x1p-60) {
            const uint64_t hundredths = whole + (fraction > 0.5 ? 1 : 0);
            char* end = first;
            if (std::signbit(value)) *end++ = '-';
            end = std::to_chars(end, last - 3, hundredths / 100).ptr;
            *end++ = '.';
            *end++ = static_cast<char>('0' + hundredths / 10 % 10);
            *end++ = static_cast<char>('0' + hundredths % 10);
            return end;
        }
    }
    return std::to_chars(first, last, value, std::chars_format::fixed, 2).ptr;
}

// Decoding the selected row again mostly writes the texts it wrote before: keep those. The
// texts are short, so comparing in place beats calling memcmp.
void Assign(std::string& target, std::string_view source)
{
    if (target.size() == source.size()) {
        size_t i = 0;
        while (i < source.size() && target[i] == source[i]) ++i;
        if (i == source.size()) return;
    }
    target.assign(source);
}

void FormatValueText(const CSignalInfo& signal, std::string& text)
{
    char buffer[512];  // the longest double with two decimals, and room for a short unit
    char* end = FormatHundredths(signal.PhysicalValue, buffer, buffer + 400);
    const std::string_view unit = signal.NoTableEntry ? StripQuotes(signal.Unit) : std::string_view();
    if (unit.size() > static_cast<size_t>(buffer + sizeof(buffer) - end)) {
        text.assign(buffer, end);
        text += unit;
        return;
    }
    end = std::copy(unit.begin(), unit.end(), end);
    Assign(text, std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

}  // namespace

CValueTexts::CValueTexts(std::initializer_list<Map::value_type> texts) : texts_(std::make_shared<Map>(texts)) {}

void CValueTexts::emplace(int32_t value, std::string text)
{
    if (!texts_) {
        texts_ = std::make_shared<Map>();
    } else if (texts_.use_count() > 1) {
        texts_ = std::make_shared<Map>(*texts_);  // the copies keep the texts they had
    }
    texts_->emplace(value, std::move(text));
}

const CValueTexts::Map& CValueTexts::Texts() const
{
    static const Map none;
    return texts_ ? *texts_ : none;
}

bool IODManager::FindMessage(uint32_t key, bool extended, MessageMap::iterator& position)
{
    MessageMap& messages = extended ? ExtendedMessages : StandardMessages;
    position = messages.find(key);
    return position != messages.end();
}

void IODManager::AddMessage(uint32_t key, bool extended, CMessageInfo message)
{
    (extended ? ExtendedMessages : StandardMessages)[key] = std::move(message);
}

CMessageInfo* IODManager::LookUp(uint32_t id, bool extended)
{
    if (!IsFormatSupported(extended)) return nullptr;
    AdjustId(id, extended);
    MessageMap& messages = id > kLastStandardId ? ExtendedMessages : StandardMessages;
    const auto found = messages.find(id);
    return found == messages.end() ? nullptr : &found->second;
}

bool IODManager::GetMessageName(uint32_t id, bool extended, char* name)
{
    const CMessageInfo* message = LookUp(id, extended);
    if (!message) {
        std::memcpy(name, kNoText, sizeof(kNoText));
        return false;
    }
    const size_t cut = NameCut(message->Name);
    std::memcpy(name, message->Name.data(), cut);
    name[cut] = '\0';
    return true;
}

bool IODManager::DecodeFrame(uint32_t id, bool extended, int length, const uint8_t* data,
                             std::vector<CSignalValue>& out)
{
    CMessageInfo* message = LookUp(id, extended);
    if (!message) return false;
    out.resize(message->Signals.size());
    for (size_t i = 0; i < message->Signals.size(); ++i) {
        CSignalInfo& signal = message->Signals[i];
        CSignalValue& value = out[i];
        uint32_t raw = 0;
        if (signal.ByteOrder == 1) {
            ExtractMotorola(signal.StartBit, signal.BitLength, data, length, raw);
        } else {
            ExtractIntel(signal.StartBit, signal.BitLength, data, length, raw);
        }
        value.ByteOrder = signal.ByteOrder;
        value.StartBit = signal.StartBit;
        value.BitLength = signal.BitLength;
        Assign(value.Name, signal.Name);
        value.Raw = raw;
        value.Factor = signal.Factor;
        value.Offset = signal.Offset;
        ConvertRawValue(signal, signal.IsSigned ? static_cast<uint32_t>(SignExtend(raw, signal.BitLength)) : raw);
        FormatValueText(signal, value.ValueText);
        Assign(value.Description, signal.Description);
    }
    return true;
}

void IODManager::ConvertRawValue(CSignalInfo& signal, uint32_t raw)
{
    const double number = signal.IsSigned ? double(static_cast<int32_t>(raw)) : double(raw);
    const auto& values = signal.ValueTable.Values;
    const auto entry = values.empty() ? values.end() : values.find(static_cast<int32_t>(raw));
    if (entry != values.end()) {
        signal.NoTableEntry = 0;
        signal.PhysicalValue = number;
        Assign(signal.Description, StripQuotes(entry->second));
        return;
    }
    signal.NoTableEntry = 1;
    signal.PhysicalValue = signal.Offset + signal.Factor * number;
    Assign(signal.Description, kNoText);
}

void IODManager::ExtractIntel(int32_t startBit, int32_t bitLength, const uint8_t* data, int length, uint32_t& raw)
{
    raw = 0;
    int shift = 0;
    const int64_t end = int64_t{startBit} + bitLength;
    for (int64_t p = startBit; p < end && shift < 32;) {
        const int64_t byte = ByteOf(p);
        if (byte < 0 || byte >= length) return;
        const int64_t chunkEnd = std::min(8 * byte + 8, end);
        const int n = static_cast<int>(chunkEnd - p);
        AddBits(raw, shift, data[byte], BitOf(p), n);
        p = chunkEnd;
    }
}

void IODManager::ExtractMotorola(int32_t startBit, int32_t bitLength, const uint8_t* data, int length, uint32_t& raw)
{
    raw = 0;
    int shift = 0;
    int64_t p = startBit;
    for (int64_t remaining = bitLength; remaining > 0 && shift < 32;) {
        const int64_t byte = ByteOf(p);
        const int bit = BitOf(p);
        const int n = static_cast<int>(std::min<int64_t>(8 - bit, remaining));
        remaining -= n;
        if (byte < 0 || byte >= length) return;
        AddBits(raw, shift, data[byte], bit, n);
        p = 8 * (byte - 1);
    }
}
