#include "FrameCellFormatter.h"

#include "kit/codec.h"
#include "name_share/Helpers.h"

#include <algorithm>

namespace korvane {
namespace {

constexpr unsigned kTransmittedTextId = 61499;  // 61499 to 61505 in the order of FrameTexts
constexpr uint8_t kReceivedSendType = 0xFF;
constexpr char kHexDigits[] = "0123456789abcdef";

FrameTexts LoadFrameTexts()
{
    unsigned id = kTransmittedTextId;
    FrameTexts texts;
    for (std::string* text : {&texts.transmitted, &texts.received, &texts.none, &texts.dataFrame,
                              &texts.remoteFrame, &texts.standardFrame, &texts.extendedFrame})
        *text = name_share::LoadResString(id++);
    return texts;
}

// value in decimal with at least width digits, leading zeros.
void AppendDecimal(std::string& out, uint64_t value, int width = 1)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < width) digits[n++] = '0';
    while (n > 0) out.push_back(digits[--n]);
}

// "0x" and value in lower-case hexadecimal with digits digits.
void AppendHex(std::string& out, uint32_t value, int digits)
{
    out += "0x";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHexDigits[(value >> shift) & 0xF]);
}

void AppendTwoDigits(std::string& out, unsigned value)
{
    AppendDecimal(out, value, 2);
}

}  // namespace

const FrameTexts& CachedFrameTexts(int languageSel)
{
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
        if (frame.isRemote) break;
        // A length above 8 shows the eight bytes the frame has.
        for (int i = 0; i < std::min<int>(frame.dataLen, sizeof frame.data); ++i) {
            out.push_back(kHexDigits[frame.data[i] >> 4]);
            out.push_back(kHexDigits[frame.data[i] & 0xF]);
            out.push_back(' ');
        }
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
        AppendTwoDigits(out, item.time.wHour);
        out.push_back(':');
        AppendTwoDigits(out, item.time.wMinute);
        out.push_back(':');
        AppendTwoDigits(out, item.time.wSecond);
        out.push_back('.');
        AppendDecimal(out, item.time.wMilliseconds, 3);
        out += ".0";
    }
}

void FrameCellFormatter::AppendId(std::string& out, const CanFrame& frame) const
{
    uint32_t value = frame.id;
    if (settings_.showIDFmt) value <<= frame.isExtended ? 3 : 5;
    switch (settings_.showIDType) {
    case 0:
        for (int bit = frame.isExtended ? 31 : 15; bit >= 0; --bit) out.push_back((value >> bit) & 1 ? '1' : '0');
        break;
    case 1:
        AppendDecimal(out, value);
        break;
    default:  // 2, and any radix the settings file holds beyond the three known ones
        AppendHex(out, value, 8);
        break;
    }
}

}  // namespace korvane
