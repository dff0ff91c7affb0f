/*
 * Stores raw controller error values and turns them into display texts on first access. The texts
 * are cached until the record is copied again. Names come from small tables searched linearly. Any
 * language other than kChinese gets the English names. Copying moves only the raw fields, so every
 * copy formats again in its own language.
 */
#include "ErrorInfo.h"

#include <array>
#include <cstdio>

namespace {

struct NamedValue {
    uint32_t value;
    const char* chinese;
    const char* english;
};

// Most entries are single bits; the entries from 0x30000 up are whole codes, so a combined value
// matches no entry and shows only its hex.
constexpr std::array kCodeNames{
    NamedValue{0x1, "CAN控制器内部FIFO溢出", "CAN FIFO overflow"},
    NamedValue{0x2, "CAN控制器错误报警", "CAN Send Err Alarm"},
    NamedValue{0x4, "CAN控制器消极错误", "CAN Err Passive"},
    NamedValue{0x8, "CAN控制器仲裁丢失", "CAN Lose"},
    NamedValue{0x10, "CAN控制器总线错误", "CANBus Err"},
    NamedValue{0x20, "总线关闭错误", "CANBus Off"},
    NamedValue{0x40, "CAN控制器内部BUFFER溢出", "CAN Buffer Overflow"},
    NamedValue{0x100, "设备已经打开", "The Device Has Opened"},
    NamedValue{0x200, "打开设备错误", "Open Err"},
    NamedValue{0x400, "设备没有打开", "The Device Has not Opened"},
    NamedValue{0x800, "缓冲区溢出", "Buffer has overflowed"},
    NamedValue{0x1000, "此设备不存在", "The Device Is Not Exited"},
    NamedValue{0x2000, "装载动态库失败", "Load Dll Failed"},
    NamedValue{0x4000, "执行命令失败错误码", "CMD Failed"},
    NamedValue{0x8000, "内存不足", "Out of Memory"},
    NamedValue{0x10000, "端口已经被打开", "The Port Had Opened"},
    NamedValue{0x20000, "设备索引号已经被占用", "The Device Index Had Be Used"},
    NamedValue{0x30000, "SetReference或GetReference传递的RefType不存在",
               "The Param RefType Of SetReference Or GetReference Is Not Exited"},
    NamedValue{0x30002, "创建Socket失败", "Create Socket Failed"},
    NamedValue{0x30003, "打开Socket的连接时失败，可能设备连接已经存在", "Connect Failed"},
    NamedValue{0x30004, "设备没启动", "The Device Is Not Start Up"},
    NamedValue{0x30005, "设备无连接", "The Device Is Not Connected"},
    NamedValue{0x30006, "只发送了部分的CAN帧", "Just Send Part Frm"},
    NamedValue{0x30007, "数据发得太快，Socket缓冲区满了", "Send Too Fast"},
};

// Indexed by bits 7-6 of the error-code capture.
constexpr std::array kTypeNames{
    NamedValue{0, "位错误", "Bit Err"},
    NamedValue{1, "格式错误", "Format Err"},
    NamedValue{2, "填充错误", "Fill Err"},
    NamedValue{3, "其它错误", "Other Err"},
};

// Segment codes of the error-code capture (bits 4-0).
constexpr std::array kSegmentNames{
    NamedValue{2, "ID28-ID21", "ID28-ID21"},
    NamedValue{3, "帧开始", "Frm Start"},
    NamedValue{4, "SRTR位", "SRTR"},
    NamedValue{5, "IDE位", "IDE"},
    NamedValue{6, "ID20-ID18", "ID20-ID18"},
    NamedValue{7, "ID17-ID13", "ID17-ID13"},
    NamedValue{8, "CRC序列", "CRC Series"},
    NamedValue{9, "保留位0", "Reserved 0"},
    NamedValue{10, "数据区", "Data Area"},
    NamedValue{12, "RTR位", "RTR"},
    NamedValue{13, "保留位1", "Reserved 1"},
    NamedValue{14, "ID4-ID0", "ID4-ID0"},
    NamedValue{15, "ID12-ID5", "ID12-ID5"},
    NamedValue{17, "活动错误标志", "Activity Err"},
    NamedValue{18, "中止", "Stop"},
    NamedValue{19, "支配(控制)位错误", "Control Bit Err"},
    NamedValue{22, "消极错误标志", "Passive Err"},
    NamedValue{23, "错误定义符", "Err Define"},
    NamedValue{24, "CRC定义符", "CRC Define"},
    NamedValue{25, "应答通道", "Reply Channel"},
    NamedValue{26, "帧结束", "Frm End"},
    NamedValue{27, "应答定义符", "Reply Define"},
    NamedValue{28, "溢出标志", "OverFlow"},
};

// Returns the first entry with value, or nullptr when none has it.
template <std::size_t N>
const NamedValue* Find(const std::array<NamedValue, N>& table, uint32_t value)
{
    for (const auto& entry : table) {
        if (entry.value == value) return &entry;
    }
    return nullptr;
}

const char* InLanguage(int32_t language, const char* chinese, const char* english)
{
    return language == CErrorInfo::kChinese ? chinese : english;
}

const char* NameIn(const NamedValue& entry, int32_t language)
{
    return InLanguage(language, entry.chinese, entry.english);
}

}  // namespace

CErrorInfo::CErrorInfo(const CErrorInfo& other)
{
    // formatted starts false through its member initializer, so the copy builds its texts on its
    // next access.
    CopyRawValues(other);
}

CErrorInfo& CErrorInfo::operator=(const CErrorInfo& other)
{
    // The target may already hold texts built from its old values, so formatted is cleared to make
    // them rebuild.
    if (this != &other) {
        CopyRawValues(other);
        formatted = false;
    }
    return *this;
}

void CErrorInfo::CopyRawValues(const CErrorInfo& other)
{
    language = other.language;
    code = other.code;
    capture = other.capture;
    rxErrors = other.rxErrors;
    txErrors = other.txErrors;
    arbLost = other.arbLost;
    time = other.time;
}

const char* CErrorInfo::GetCodeName(uint32_t code, int32_t language)
{
    const NamedValue* entry = Find(kCodeNames, code);
    return entry ? NameIn(*entry, language) : nullptr;
}

std::string CErrorInfo::GetErrorCodeText()
{
    EnsureFormatted();
    return codeText;
}

std::string CErrorInfo::GetTimeText()
{
    EnsureFormatted();
    return timeText;
}

std::string CErrorInfo::GetErrorTypeText()
{
    EnsureFormatted();
    return typeText;
}

std::string CErrorInfo::GetDirectionText()
{
    EnsureFormatted();
    return directionText;
}

std::string CErrorInfo::GetSegmentText()
{
    EnsureFormatted();
    return segmentText;
}

std::string CErrorInfo::GetArbitrationLostText()
{
    // Checked before formatting, so records of any other code return empty without building texts.
    if (code != kArbitrationLost) return {};
    EnsureFormatted();
    return arbitrationText;
}

void CErrorInfo::EnsureFormatted()
{
    // The texts are built once. Later changes to language or to the raw fields are not shown until
    // the cache is cleared by an assignment.
    if (formatted) return;
    Format();
    formatted = true;
}

void CErrorInfo::Format()
{
    char buffer[32];
    // For example, code 0x8 gives "0x00000008:" followed by its name. A code missing from the
    // table keeps the bare hex prefix.
    std::snprintf(buffer, sizeof buffer, "0x%08x:", code);
    codeText = buffer;
    if (const char* name = GetCodeName(code, language)) codeText += name;

    typeText = FormatType();
    // For example, a capture of 0x20 gives the "1:" receive text, and a capture of 0x00 gives the
    // "0:" send text.
    const bool receiving = capture & 0x20;
    directionText = receiving ? std::string("1:") + InLanguage(language, "接收错误", "Receive Err")
                              : std::string("0:") + InLanguage(language, "发送错误", "Send Err");
    segmentText = FormatSegment();
    arbitrationText = FormatArbitration();

    // Milliseconds as the fraction of the second, six digits wide.
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%06d", time.wHour, time.wMinute,
                  time.wSecond, time.wMilliseconds * 1000);
    timeText = buffer;
}

std::string CErrorInfo::FormatType() const
{
    static constexpr const char* kPrefixes[] = {"0 0:", "0 1:", "1 0:", "1 1:"};
    // capture is a byte, so the shift gives 0 to 3. For example, 0x80 gives type 2, which has the
    // prefix "1 0:".
    const unsigned type = capture >> 6;
    return std::string(kPrefixes[type]) + NameIn(kTypeNames[type], language);
}

std::string CErrorInfo::FormatSegment() const
{
    const unsigned segment = capture & 0x1F;
    std::string text;
    // Writes bits 4 down to 0 separated by spaces. For example, segment 10 gives "0 1 0 1 0",
    // followed by ":" and the data-area name.
    for (int bit = 4; bit >= 0; --bit) {
        if (bit != 4) text += ' ';
        text += ((segment >> bit) & 1) ? '1' : '0';
    }
    if (const NamedValue* entry = Find(kSegmentNames, segment)) {
        text += ':';
        text += NameIn(*entry, language);
    }
    return text;
}

std::string CErrorInfo::FormatArbitration() const
{
    // Only bits 4-0 count. For example, positions 0, 10 and 13 print as bits 1, 11 and 12.
    const int position = arbLost & 0x1F;
    char buffer[32];
    const char* format = InLanguage(language, "丢失在位:%d", "Lose At Bit:%d");
    switch (position) {
    case 11: return InLanguage(language, "丢失在SRTR位", "Lose At SRTR");
    case 12: return InLanguage(language, "丢失在IDE位", "Lose At IDE");
    case 31: return InLanguage(language, "丢失在ERTR位", "Lose At ERTR");
    default:
        // The base identifier's bits count from 1; the extension's skip SRTR and IDE.
        std::snprintf(buffer, sizeof buffer, format, position < 11 ? position + 1 : position - 1);
        return buffer;
    }
}
