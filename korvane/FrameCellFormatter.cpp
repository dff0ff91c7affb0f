/*
 * Turns one cell of a frame row into text. AppendCell switches on the column, and CellText wraps
 * it to return a string. The fixed texts come from CachedFrameTexts, which reloads them only when
 * the language selection changes. DisplaySettings decides whether the time is shown as the raw
 * timestamp or the clock, how the identifier is shifted, and which radix it is shown in. ToGbk
 * converts a set of texts to GBK.
 */
#include "FrameCellFormatter.h"

#include "kit/codec.h"
#include "name_share/Helpers.h"

#include <algorithm>

namespace korvane {
namespace {

constexpr unsigned kTransmittedTextId = 61499;  // 61499 to 61505 in the order of FrameTexts
constexpr char kHexDigits[] = "0123456789abcdef";

FrameTexts LoadFrameTexts()
{
    unsigned id = kTransmittedTextId;
    FrameTexts texts;
    // The pointers must stay in the same order as the consecutive resource ids that start at
    // kTransmittedTextId.
    for (std::string* text : {&texts.transmitted, &texts.received, &texts.none, &texts.dataFrame,
                              &texts.remoteFrame, &texts.standardFrame, &texts.extendedFrame})
        *text = name_share::LoadResString(id++);
    return texts;
}

// value in decimal with at least width digits, leading zeros.
void AppendDecimal(std::string& out, uint64_t value, int width = 1)
{
    char digits[24];
    char* first = digits + sizeof digits;
    // A do-while loop, so a value of 0 still writes one digit. Padding gives, for example, 42 at
    // width 8 as "00000042". Twenty-four characters hold any 64-bit value.
    do {
        *--first = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (digits + sizeof digits - first < width) *--first = '0';
    out.append(first, digits + sizeof digits);
}

// "0x" and value in lower-case hexadecimal with digits digits (at most 8).
void AppendHex(std::string& out, uint32_t value, int digits)
{
    char text[10] = {'0', 'x'};
    // Fills from the last digit backwards, e.g. 0x1F with 2 digits gives "0x1f". Digits beyond 8
    // would not fit the 10-character buffer.
    for (int i = digits + 1; i >= 2; --i, value >>= 4) text[i] = kHexDigits[value & 0xF];
    out.append(text, static_cast<std::size_t>(digits) + 2);
}

// Two decimal digits of a value below 100 at text.
void PutTwoDigits(char* text, unsigned value)
{
    // The % 10 on the tens keeps a single character even if the value reaches 100.
    text[0] = static_cast<char>('0' + value / 10 % 10);
    text[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

const FrameTexts& CachedFrameTexts(int languageSel)
{
    // One shared cache: a call with another language overwrites the texts that earlier references
    // point to.
    static FrameTexts texts;
    static int loadedFor = -1;
    static bool loaded = false;
    if (!loaded || loadedFor != languageSel) {
        texts = LoadFrameTexts();
        loadedFor = languageSel;
        loaded = true;
    }
    return texts;
}

FrameTexts ToGbk(const FrameTexts& texts)
{
    return {kit::Utf8ToGbk(texts.transmitted), kit::Utf8ToGbk(texts.received),   kit::Utf8ToGbk(texts.none),
            kit::Utf8ToGbk(texts.dataFrame),   kit::Utf8ToGbk(texts.remoteFrame), kit::Utf8ToGbk(texts.standardFrame),
            kit::Utf8ToGbk(texts.extendedFrame)};
}

FrameCellFormatter::FrameCellFormatter(const FrameTexts& texts, const DisplaySettings& settings)
    : texts_(texts), settings_(settings)
{
}

std::string FrameCellFormatter::CellText(int row, int column, const _TM_OBJ& item) const
{
    std::string text;
    AppendCell(text, row, column, item);
    return text;
}

void FrameCellFormatter::AppendCell(std::string& out, int row, int column, const _TM_OBJ& item) const
{
    const CanFrame& frame = item.frame;
    switch (column) {
    case kColumnIndex:
        AppendDecimal(out, static_cast<uint32_t>(row), 8);
        break;
    case kColumnDirection:
        // Any send type other than kReceivedSendType is shown as transmitted.
        out += frame.sendType == kReceivedSendType ? texts_.received : texts_.transmitted;
        break;
    case kColumnTime:
        AppendTime(out, item);
        break;
    case kColumnId:
        AppendId(out, frame);
        break;
    case kColumnFormat:
        out += frame.isRemote ? texts_.remoteFrame : texts_.dataFrame;
        break;
    case kColumnType:
        out += frame.isExtended ? texts_.extendedFrame : texts_.standardFrame;
        break;
    case kColumnLength:
        AppendHex(out, frame.dataLen, 2);
        break;
    case kColumnData:
        // Remote frames carry no data, so their data cell stays empty.
        if (frame.isRemote) break;
        AppendData(out, frame);
        break;
    default:
        break;
    }
}

void FrameCellFormatter::AppendTime(std::string& out, const _TM_OBJ& item) const
{
    const CanFrame& frame = item.frame;
    if (!frame.hasTimestamp) {
        out += texts_.none;
    } else if (settings_.showOriginalTime == 1) {
        if (frame.sendType == kReceivedSendType)
            AppendHex(out, frame.timestamp, 8);
        else
            out += texts_.none;
    } else {
        // The clock's fields: hour, minute and second below 100, milliseconds below 1000.
        const SYSTEMTIME& t = item.time;
        // The layout is "hh:mm:ss.mmm.0", 14 characters with no terminator, appended by size. For
        // example, 9:05:07.042 gives "09:05:07.042.0".
        char text[14] = {0, 0, ':', 0, 0, ':', 0, 0, '.', 0, 0, 0, '.', '0'};
        PutTwoDigits(text, t.wHour);
        PutTwoDigits(text + 3, t.wMinute);
        PutTwoDigits(text + 6, t.wSecond);
        // The hundreds digit of the milliseconds; the remaining two digits go into text[10] and
        // text[11].
        text[9] = static_cast<char>('0' + t.wMilliseconds / 100 % 10);
        PutTwoDigits(text + 10, t.wMilliseconds % 100);
        out.append(text, sizeof text);
    }
}

void FrameCellFormatter::AppendData(std::string& out, const CanFrame& frame)
{
    // A length above 8 shows the eight bytes the frame has.
    const int count = std::min<int>(frame.dataLen, sizeof frame.data);
    char text[3 * sizeof frame.data];
    for (int i = 0; i < count; ++i) {
        // The high nibble comes before the low one, and each byte is followed by a space, e.g.
        // bytes 0 and 0xAB give "00 ab ".
        text[3 * i] = kHexDigits[frame.data[i] >> 4];
        text[3 * i + 1] = kHexDigits[frame.data[i] & 0xF];
        text[3 * i + 2] = ' ';
    }
    out.append(text, static_cast<std::size_t>(3 * count));
}

void FrameCellFormatter::AppendId(std::string& out, const CanFrame& frame) const
{
    uint32_t value = frame.id;
    // The identifier is shifted left by 3 bits for extended frames and 5 for standard ones, e.g.
    // standard 0x123 becomes 0x2460.
    if (settings_.showIDFmt) value <<= frame.isExtended ? 3 : 5;
    switch (settings_.showIDType) {
    case 0: {
        char bits[32];
        // Binary shows the low 16 bits for standard frames and all 32 for extended ones, most
        // significant bit first.
        const int count = frame.isExtended ? 32 : 16;
        for (int i = 0; i < count; ++i) bits[i] = (value >> (count - 1 - i)) & 1 ? '1' : '0';
        out.append(bits, static_cast<std::size_t>(count));
        break;
    }
    case 1:
        AppendDecimal(out, value);
        break;
    default:  // 2, and any radix the settings file holds beyond the three known ones
        AppendHex(out, value, 8);
        break;
    }
}

}  // namespace korvane
