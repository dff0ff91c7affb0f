// One row of the bus-error display: one error value of one controller error record, with
// the controller's registers and the local time of reading. Only raw values are kept; the six
// display texts are built on first access, in the record's language.
#pragma once

#include <cstdint>
#include <string>

#include "kit/wintypes.h"

class CErrorInfo {
public:
    static constexpr int32_t kChinese = 4;
    static constexpr uint32_t kArbitrationLost = 0x8;

    CErrorInfo() = default;
    // Copies the raw values only; the target builds its texts again on its next access.
    CErrorInfo(const CErrorInfo& other);
    CErrorInfo& operator=(const CErrorInfo& other);
    ~CErrorInfo() = default;

    std::string GetErrorCodeText();
    std::string GetTimeText();
    std::string GetErrorTypeText();
    std::string GetDirectionText();
    std::string GetSegmentText();
    // Empty for every error value but arbitration lost.
    std::string GetArbitrationLostText();

    // Name of an error value in the language, or nullptr when the value has none.
    static const char* GetCodeName(uint32_t code, int32_t language);

    int32_t language = kChinese;
    uint32_t code = 0;
    BYTE capture = 0;   // error-code capture: bits 7-6 type, bit 5 receiving, bits 4-0 segment
    BYTE rxErrors = 0;
    BYTE txErrors = 0;
    BYTE arbLost = 0;   // arbitration-lost capture: bits 4-0 bit position
    SYSTEMTIME time{};

private:
    void CopyRawValues(const CErrorInfo& other);
    void EnsureFormatted();
    void Format();
    std::string FormatType() const;
    std::string FormatSegment() const;
    std::string FormatArbitration() const;

    bool formatted = false;
    std::string codeText;
    std::string timeText;
    std::string typeText;
    std::string directionText;
    std::string segmentText;
    std::string arbitrationText;
};
