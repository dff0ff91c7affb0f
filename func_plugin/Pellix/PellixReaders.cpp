// The readers of the three input kinds and the text-save line parser.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "InputFile.h"
#include "Pellix.h"
#include "ToolLanguage.h"
#include "kit/codec.h"

namespace {

constexpr uint8_t kMaxDataLength = 8;
constexpr std::size_t kDataTokenStart = 6;

// A frame word of the main program's text save in both its shipped languages, as it stands in
// the file (code page 936): a save replays as it was saved, whichever language wrote it.
class SavedWord {
public:
    explicit SavedWord(const ToolText& word) : m_chinese(kit::Utf8ToGbk(word.chinese)), m_english(word.english) {}
    bool Matches(std::string_view token) const { return token == m_chinese || token == m_english; }

private:
    std::string m_chinese;
    std::string m_english;
};

const SavedWord& DataFrameWord()
{
    static const SavedWord word({"数据帧", "Data"});
    return word;
}

const SavedWord& StandardFrameWord()
{
    static const SavedWord word({"标准帧", "Standard"});
    return word;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hexadecimal with an optional 0x prefix; reading stops at the first character that is not a
// hex digit. Digits beyond 32 bits shift the first ones out.
uint32_t ParseHex(std::string_view token)
{
    if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        token.remove_prefix(2);
    }
    uint32_t value = 0;
    for (char c : token) {
        const int digit = HexDigitValue(c);
        if (digit < 0) break;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return value;
}

// Data tokens of a line; the lone carriage return that a saved line ends with is none.
std::size_t DataTokenCount(const std::vector<std::string_view>& tokens)
{
    std::size_t count = tokens.size() - kDataTokenStart;
    if (count > 0 && tokens.back() == "\r") --count;
    return count;
}

}  // namespace

uint64_t CPellix::ReadCommon(uint64_t remainingBytes)
{
    SendGroup* group = ReadyGroup();
    if (!group) return 0;
    const uint64_t perSend = group->framesPerSend;
    const uint64_t frameCount =
        remainingBytes < kMaxDataLength * perSend ? (remainingBytes + kMaxDataLength - 1) / kMaxDataLength : perSend;
    group->frames.clear();
    uint64_t amount = 0;
    for (uint64_t i = 0; i < frameCount; ++i) {
        CanFrame frame = group->frameTemplate;
        const std::size_t read = m_file->Read(frame.data, kMaxDataLength);
        if (read == 0) break;
        frame.dataLen = static_cast<uint8_t>(read);
        group->frames.push_back(frame);
        amount += read;
    }
    return amount;
}

uint64_t CPellix::ReadCan(uint64_t remainingRecords)
{
    static_assert(std::endian::native == std::endian::little,
                  "records are stored little-endian and read as they stand");
    static_assert(sizeof(CanFrame) == kOrbicaRecordSize);
    SendGroup* group = ReadyGroup();
    if (!group) return 0;
    group->frames.clear();
    // Batches are located from the end of the file: surplus bytes after the header are never sent.
    const uint64_t length = m_file->GetLength();
    if (remainingRecords > length / kOrbicaRecordSize) return 0;
    const uint64_t recordBytes = remainingRecords * kOrbicaRecordSize;
    if (!m_file->Seek(length - recordBytes)) return 0;

    group->frames.resize(std::min<uint64_t>(group->framesPerSend, remainingRecords));
    const std::size_t read = m_file->Read(group->frames.data(), group->frames.size() * kOrbicaRecordSize);
    group->frames.resize(read / kOrbicaRecordSize);
    for (CanFrame& frame : group->frames) {
        frame.sendType = group->frameTemplate.sendType;
        frame.dataLen = std::min(frame.dataLen, kMaxDataLength);
    }
    return group->frames.size();
}

uint64_t CPellix::ReadTxt()
{
    SendGroup* group = ReadyGroup();
    if (!group) return 0;
    group->frames.clear();
    std::string line;
    uint64_t length = 0;
    std::vector<std::string_view> tokens;
    uint64_t amount = 0;
    // A line that gives no frame still counts as one of the batch's lines.
    for (uint32_t i = 0; i < group->framesPerSend && m_file->ReadLine(line, kMaxFrameLineLength, length); ++i) {
        amount += length + 1;
        if (length > line.size()) continue;
        SplitLine(line, tokens);
        CanFrame frame;
        if (!ParseLine(tokens, frame)) continue;
        frame.sendType = group->frameTemplate.sendType;
        group->frames.push_back(frame);
    }
    return amount;
}

std::size_t CPellix::SplitLine(std::string_view line, std::vector<std::string_view>& tokens)
{
    tokens.clear();
    std::size_t start = line.find_first_not_of(' ');
    while (start != std::string_view::npos) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        tokens.push_back(line.substr(start, end - start));
        start = line.find_first_not_of(' ', end);
    }
    return tokens.size();
}

bool CPellix::ParseLine(const std::vector<std::string_view>& tokens, CanFrame& frame)
{
    if (tokens.size() < kDataTokenStart) return false;
    frame = CanFrame{};
    frame.id = ParseHex(tokens[2]);
    frame.isRemote = DataFrameWord().Matches(tokens[3]) ? 0 : 1;
    frame.isExtended = StandardFrameWord().Matches(tokens[4]) ? 0 : 1;
    // A length above 8 is cut to 8. A data frame is cut to the data tokens its line holds; a
    // remote frame keeps its length, as its line holds no data.
    const std::size_t dataTokens = DataTokenCount(tokens);
    std::size_t length = std::min<std::size_t>(ParseHex(tokens[5]) & 0xFF, kMaxDataLength);
    if (!frame.isRemote) length = std::min(length, dataTokens);
    frame.dataLen = static_cast<uint8_t>(length);
    for (std::size_t i = 0; i < std::min(length, dataTokens); ++i) {
        frame.data[i] = static_cast<uint8_t>(ParseHex(tokens[kDataTokenStart + i]));
    }
    return true;
}
