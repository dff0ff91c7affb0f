// Reads DBC files: message (BO_), signal (SG_) and value-description (VAL_) lines.
#pragma once

#include "ODManager.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CQuorvelLog;

class CDBCODManager : public IODManager {
public:
    // Lines longer than this are not read: each is logged as a failure.
    static constexpr size_t kMaxLineLength = 199999;
    // Entries one load writes to the log at most; a load with more failures writes the first
    // ones and then one entry with the number of the rest, so that no file can grow the log by
    // more than about kMaxLoggedFailures * kMaxQuotedLength bytes.
    static constexpr size_t kMaxLoggedFailures = 100;
    // Bytes of a line or token quoted in a log entry at most; a longer one is cut and marked.
    static constexpr size_t kMaxQuotedLength = 1024;

    // Failures go to log; by default the process's dbcLog.log.
    CDBCODManager();
    explicit CDBCODManager(CQuorvelLog& log);
    ~CDBCODManager() override;

    // False when the file does not open; then the model stays as it was. A line that fails is
    // skipped and logged, and reading goes on with the next line.
    bool Load(const std::string& path) override;
    bool IsFormatSupported(bool extended) const override;
    // Extended identifiers become their PGN shifted left by 8.
    void AdjustId(uint32_t& id, bool extended) const override;

    void ParseMessage(const std::string& line);
    void ParseSignal(const std::string& line);
    void ParseValueDescription(const std::string& line);

    static void SplitTokens(const std::string& line, std::vector<std::string>& tokens);
    // Joins a quoted text that blanks split into several tokens; joined counts the extra tokens.
    void CombineDescription(std::string& token, size_t index, const std::vector<std::string>& tokens, size_t& joined);
    void GetSignalFactorAndOffset(const std::string& token, double& factor, double& offset);
    void GetSignalMinAndMax(const std::string& token, double& minimum, double& maximum);

    // The least significant bit position of a Motorola signal given by its most significant bit.
    static int32_t MotorolaStartBit(int32_t fileStartBit, int32_t bitLength);

private:
    struct Patterns;

    void HandleLine(const std::string& line);
    // A line that no pattern took: one whose first word is BO_ or SG_ is logged, and a message
    // line ends the current message, so that the signal lines after it reach no message. Lines
    // that only name a message or signal (comments, attributes, BO_TX_BU_) are passed over.
    void RefuseDefinition(const std::string& line);
    // Reads the two numbers of "(a,b)" or "[a|b]"; keeps the defaults and logs on failure.
    void ReadNumberPair(const char* what, const std::string& token, char separator, double& first, double& second);
    // Logs prefix, then quoted (cut to kMaxQuotedLength), then the failure mark, within the
    // load's bound.
    void LogFailure(std::string_view prefix, std::string_view quoted);

    std::unique_ptr<Patterns> patterns_;
    CQuorvelLog& log_;
    size_t failures_ = 0;  // of the load under way
    uint8_t LastExtended = 1;
    uint32_t CurrentId = UINT32_MAX;
};
