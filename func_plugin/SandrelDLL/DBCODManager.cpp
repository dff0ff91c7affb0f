// The only user of Boost.Xpressive: it compiles slowly, so it stays in this file.
#include "DBCODManager.h"

#include "FrameData.h"
#include "NumberText.h"
#include "QuorvelLog.h"
#include "kit/codec.h"
#include "kit/regular_file.h"

#include <boost/xpressive/xpressive_dynamic.hpp>

#include <algorithm>
#include <stdexcept>

namespace xp = boost::xpressive;

namespace {

// A number of a signal line. "\d+(.\d+)?" is written as "\d+(\D\d+)?": the same texts match
// (a digit in place of the "." makes one longer run of digits), and a long run of digits no
// longer takes quadratic time to reject. DBC editors write factors and limits such as 1E-006
// or 1e+09, hence the optional exponent.
const std::string kSignalNumber = R"re((-?(\d+)(\D\d+)?([eE][-+]?\d+)?))re";

}  // namespace

struct CDBCODManager::Patterns {
    xp::sregex MessagePattern = xp::sregex::compile(R"re(\s*BO_ \d+ \S+ \d+ (.+|(Vector__XXX)))re");
    xp::sregex SignalPattern = xp::sregex::compile(
        R"re(\s*SG_ \S+ (M|(m\d+))? ?: \d+\|\d+@[10][+-] \()re" + kSignalNumber + "," + kSignalNumber +
        R"re(\) \[)re" + kSignalNumber + R"re(\|)re" + kSignalNumber + R"re(\] \S+ (.+|(Vector__XXX)))re");
    // One repetition only, so that every line is decided in linear time; the ";" may follow
    // the last text directly.
    xp::sregex ValuePattern = xp::sregex::compile(R"re(\s*VAL_ \d+ \S+ \d+ .+( ;?|;))re");
};

namespace {

constexpr uint32_t kNoMessage = UINT32_MAX;
constexpr uint32_t kPseudoMessageId = 0xC0000000;
constexpr uint32_t kLastStandardId = 2047;
constexpr char kFailed[] = "解析出错";
constexpr char kCut[] = "...";

// Calls handle for every line without its line end (CR LF or LF).
template <typename Handle>
void ForEachLine(std::string_view content, Handle handle)
{
    size_t position = 0;
    while (position < content.size()) {
        const size_t newline = content.find('\n', position);
        const size_t lineEnd = newline == std::string_view::npos ? content.size() : newline;
        size_t textEnd = lineEnd;
        if (newline != std::string_view::npos && textEnd > position && content[textEnd - 1] == '\r') --textEnd;
        handle(content.substr(position, textEnd - position));
        position = lineEnd + 1;
    }
}

// A token that opens a quoted text without closing it: a text with blanks was split there.
bool OpensQuote(std::string_view token)
{
    return !token.empty() && token.front() == '"' && (token.size() == 1 || token.back() != '"');
}

bool Contains(const std::string& line, const char* keyword) { return line.find(keyword) != std::string::npos; }

// The first word of a line that has a second one. A keyword alone on its line, as the list
// under NS_ writes them, defines nothing.
std::string_view DefiningWord(std::string_view line)
{
    constexpr char kBlanks[] = " \t\v\f\r";
    const size_t start = line.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) return {};
    const size_t end = line.find_first_of(kBlanks, start);
    if (end == std::string_view::npos || line.find_first_not_of(kBlanks, end) == std::string_view::npos) return {};
    return line.substr(start, end - start);
}

}  // namespace

CDBCODManager::CDBCODManager() : CDBCODManager(CQuorvelLog::GetInstance()) {}

CDBCODManager::CDBCODManager(CQuorvelLog& log) : patterns_(std::make_unique<Patterns>()), log_(log) {}

CDBCODManager::~CDBCODManager() = default;

bool CDBCODManager::Load(const std::string& path)
{
    CurrentId = kNoMessage;
    std::string content;
    if (!kit::ReadRegularFile(path, content)) return false;
    ExtendedMessages.clear();
    StandardMessages.clear();
    failures_ = 0;
    ForEachLine(content, [this](std::string_view line) {
        if (line.size() > kMaxLineLength) {
            // Converting what the log quotes is enough: the line is not read.
            LogFailure("", kit::GbkToUtf8(line.substr(0, kMaxQuotedLength + 1)));
            return;
        }
        // A NUL ends the line's text, as it would end a C string.
        HandleLine(kit::GbkToUtf8(line.substr(0, line.find('\0'))));
    });
    if (failures_ > kMaxLoggedFailures) {
        log_.Write("另有 " + std::to_string(failures_ - kMaxLoggedFailures) + " 处解析出错未记入日志");
    }
    return true;
}

void CDBCODManager::HandleLine(const std::string& line)
{
    if (line.empty()) return;
    if (Contains(line, "BO_ ") && xp::regex_match(line, patterns_->MessagePattern)) {
        ParseMessage(line);
    } else if (Contains(line, "SG_ ") && xp::regex_match(line, patterns_->SignalPattern)) {
        ParseSignal(line);
    } else if (Contains(line, "VAL_ ") && xp::regex_match(line, patterns_->ValuePattern)) {
        ParseValueDescription(line);
    } else {
        RefuseDefinition(line);
    }
}

void CDBCODManager::RefuseDefinition(const std::string& line)
{
    const std::string_view keyword = DefiningWord(line);
    if (keyword != "BO_" && keyword != "SG_") return;
    if (keyword == "BO_") CurrentId = kNoMessage;
    LogFailure("", line);
}

bool CDBCODManager::IsFormatSupported(bool) const { return true; }

void CDBCODManager::AdjustId(uint32_t& id, bool extended) const
{
    if (!extended) return;
    // The PGN's bits where they stand in the identifier: priority and source address go, and
    // the destination address of a PDU1 format too.
    constexpr uint32_t kPdu1PgnBits = 0x3FF0000u, kPdu2PgnBits = 0x3FFFF00u;
    id &= j1939::IsPdu1(id) ? kPdu1PgnBits : kPdu2PgnBits;
}

void CDBCODManager::ParseMessage(const std::string& line)
{
    try {
        std::vector<std::string> tokens;
        SplitTokens(line, tokens);
        const uint32_t id = number_text::ToUInt32(tokens.at(1));
        if (id == kPseudoMessageId) {
            CurrentId = kNoMessage;
            return;
        }
        LastExtended = id > kLastStandardId;
        uint32_t key = id;
        AdjustId(key, LastExtended);
        CurrentId = key;

        CMessageInfo message;
        message.Id = key;
        const std::string& name = tokens.at(2);
        message.Name = name.substr(0, name.size() - 1);
        message.DataLength = number_text::ToInt32(tokens.at(3));
        message.Transmitter = tokens.at(4);
        AddMessage(key, LastExtended, std::move(message));
    } catch (const std::exception&) {
        // The signal lines after it belong to no message, not to whichever message was current
        // or has this line's key.
        CurrentId = kNoMessage;
        LogFailure("", line);
    }
}

int32_t CDBCODManager::MotorolaStartBit(int32_t fileStartBit, int32_t bitLength)
{
    const int64_t s = fileStartBit;
    const int64_t length = bitLength;
    const int64_t inFirstByte = (s % 8) + 1;
    int64_t position = 0;
    if (inFirstByte >= length) {
        position = s + 1 - length;
    } else {
        const int64_t rest = length - inFirstByte;
        position = 8 * (s / 8) + 8 * (rest / 8);
        if (rest % 8 != 0) position += 16 - rest % 8;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX));
}

void CDBCODManager::ParseSignal(const std::string& line)
{
    if (CurrentId == kNoMessage) return;
    try {
        std::vector<std::string> tokens;
        SplitTokens(line, tokens);
        CSignalInfo signal;
        signal.MessageId = CurrentId;
        signal.Name = tokens.at(1);
        MessageMap::iterator message;
        if (!FindMessage(CurrentId, LastExtended, message)) return;
        CMessageInfo& owner = message->second;

        const size_t p = tokens.at(2) == ":" ? 3 : 4;
        const std::string& layout = tokens.at(p);
        const size_t bar = layout.find('|');
        const size_t at = layout.find('@');
        if (bar == std::string::npos || at == std::string::npos || at < bar) {
            throw std::invalid_argument("no start bit and length in " + layout);
        }
        signal.StartBit = number_text::ToInt32(std::string_view(layout).substr(0, bar));
        signal.BitLength = number_text::ToInt32(std::string_view(layout).substr(bar + 1, at - bar - 1));
        signal.ByteOrder = layout.at(at + 1) == '0' ? 1 : 0;
        signal.IsSigned = at + 2 < layout.size() && layout[at + 2] == '-';
        if (signal.ByteOrder == 1) signal.StartBit = MotorolaStartBit(signal.StartBit, signal.BitLength);

        GetSignalFactorAndOffset(tokens.at(p + 1), signal.Factor, signal.Offset);
        GetSignalMinAndMax(tokens.at(p + 2), signal.Minimum, signal.Maximum);
        signal.Unit = tokens.at(p + 3);
        size_t joined = 0;
        CombineDescription(signal.Unit, p + 3, tokens, joined);
        // Named only once it is there: a line that fails leaves no name pointing at the next signal.
        owner.SignalIndex[signal.Name] = static_cast<int32_t>(owner.Signals.size());
        owner.Signals.push_back(std::move(signal));
    } catch (const std::exception&) {
        LogFailure("", line);
    }
}

void CDBCODManager::ParseValueDescription(const std::string& line)
{
    try {
        std::vector<std::string> tokens;
        SplitTokens(line, tokens);
        // A ";" written against the last text is a token of its own.
        if (line.back() == ';' && tokens.at(tokens.size() - 1).size() > 1) {
            tokens.back().pop_back();
            tokens.emplace_back(";");
        }
        const uint32_t id = number_text::ToUInt32(tokens.at(1));
        const bool extended = id > kLastStandardId;
        uint32_t key = id;
        AdjustId(key, extended);
        const std::string& signalName = tokens.at(2);

        MessageMap::iterator message;
        if (!FindMessage(key, extended, message)) return;
        CMessageInfo& owner = message->second;
        const auto index = owner.SignalIndex.find(signalName);
        if (index == owner.SignalIndex.end() || index->second < 0 ||
            static_cast<size_t>(index->second) >= owner.Signals.size()) {
            return;
        }
        CValueTable& table = owner.Signals[index->second].ValueTable;
        table.MessageId = key;
        table.SignalName = signalName;
        for (size_t i = 3; i + 1 < tokens.size();) {
            std::string text = tokens.at(i + 1);
            size_t joined = 0;
            CombineDescription(text, i + 1, tokens, joined);
            // Read on, every later text would take the rest of the line: the line fails here.
            if (OpensQuote(text)) throw std::invalid_argument("text without its closing quote");
            table.Values.emplace(number_text::ToInt32(tokens.at(i)), std::move(text));
            i += 2 + joined;
        }
    } catch (const std::exception&) {
        LogFailure("", line);
    }
}

void CDBCODManager::SplitTokens(const std::string& line, std::vector<std::string>& tokens)
{
    tokens.clear();
    size_t position = 0;
    while (position < line.size()) {
        const size_t start = line.find_first_not_of(' ', position);
        if (start == std::string::npos) break;
        const size_t end = std::min(line.find(' ', start), line.size());
        tokens.emplace_back(line, start, end - start);
        position = end;
    }
}

void CDBCODManager::CombineDescription(std::string& token, size_t index, const std::vector<std::string>& tokens,
                                       size_t& joined)
{
    joined = 0;
    if (tokens.empty() || index >= tokens.size() - 1 || !OpensQuote(token)) return;
    for (size_t j = index + 1; j + 1 < tokens.size(); ++j) {
        token += ' ';
        token += tokens[j];
        if (!tokens[j].empty() && tokens[j].back() == '"') {
            joined = j - index;
            return;
        }
    }
}

void CDBCODManager::ReadNumberPair(const char* what, const std::string& token, char separator, double& first,
                                   double& second)
{
    const size_t split = token.find(separator);
    if (split == std::string::npos) return;
    try {
        const std::string_view text(token);
        const size_t secondEnd = std::max(token.size() - 1, split + 1);
        const double a = number_text::ToDouble(text.substr(1, split > 0 ? split - 1 : 0));
        const double b = number_text::ToDouble(text.substr(split + 1, secondEnd - split - 1));
        first = a;
        second = b;
    } catch (const std::exception&) {
        LogFailure(std::string(what) + " ", token);
    }
}

void CDBCODManager::GetSignalFactorAndOffset(const std::string& token, double& factor, double& offset)
{
    factor = 1;
    offset = 0;
    ReadNumberPair("GetSignalFactorAndOffset", token, ',', factor, offset);
}

void CDBCODManager::GetSignalMinAndMax(const std::string& token, double& minimum, double& maximum)
{
    minimum = 0;
    maximum = 0;
    ReadNumberPair("GetSignalMinAndMax", token, '|', minimum, maximum);
}

void CDBCODManager::LogFailure(std::string_view prefix, std::string_view quoted)
{
    if (++failures_ > kMaxLoggedFailures) return;
    const std::string_view shown = kit::Utf8Prefix(quoted, kMaxQuotedLength);
    std::string text(prefix);
    text += shown;
    if (shown.size() < quoted.size()) text += kCut;
    text += kFailed;
    log_.Write(text);
}
