// The protocol model that the DBC and .ccp readers fill, with naming and decoding of frames.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The texts of raw values. Copies share one map until one of them is changed, so that the
// signals naming one value type hold its texts once, however many they are.
class CValueTexts {
public:
    using Map = std::map<int32_t, std::string>;

    CValueTexts() = default;
    CValueTexts(std::initializer_list<Map::value_type> texts);

    // Adds text for value unless value has a text already.
    void emplace(int32_t value, std::string text);
    void clear() { texts_.reset(); }

    bool empty() const { return Texts().empty(); }
    size_t size() const { return Texts().size(); }
    Map::const_iterator find(int32_t value) const { return Texts().find(value); }
    Map::const_iterator begin() const { return Texts().begin(); }
    Map::const_iterator end() const { return Texts().end(); }

private:
    const Map& Texts() const;

    std::shared_ptr<Map> texts_;  // null while empty
};

class CValueTable {
public:
    uint32_t MessageId = 0;
    std::string SignalName;
    CValueTexts Values;  // texts as written, quotes included
};

class CSignalInfo {
public:
    uint32_t MessageId = 0;
    std::string Name;
    int32_t StartBit = 0;  // least significant bit position
    int32_t BitLength = 0;
    double Factor = 1;
    double Offset = 0;
    double Minimum = 0;
    double Maximum = 0;
    std::string Unit;  // as written, quotes included
    CValueTable ValueTable;
    double PhysicalValue = 0;
    std::string Description;
    uint8_t NoTableEntry = 0;
    uint8_t ByteOrder = 0;  // 1 Motorola, 0 Intel
    uint8_t IsSigned = 0;   // raw values are two's complement of BitLength bits
};

class CMessageInfo {
public:
    uint32_t Id = 0;
    std::string Name;
    int32_t DataLength = 0;
    std::string Transmitter;
    std::vector<CSignalInfo> Signals;
    std::map<std::string, int32_t> SignalIndex;
};

class CSignalValue {
public:
    std::string Name;
    std::string ValueText;
    std::string Description;
    uint32_t Raw = 0;
    int32_t StartBit = 0;
    int32_t BitLength = 0;
    double Factor = 1;
    double Offset = 0;
    uint8_t ByteOrder = 0;
};

using MessageMap = std::map<uint32_t, CMessageInfo>;

// Room GetMessageName needs in its buffer: UTF-8 of a name of 99 code-page-936 bytes, and NUL.
constexpr int kMessageNameSize = 150;

class IODManager {
public:
    virtual ~IODManager() = default;
    virtual bool Load(const std::string& path) = 0;
    virtual bool IsFormatSupported(bool extended) const = 0;
    virtual void AdjustId(uint32_t& id, bool extended) const = 0;

    bool HoldsMessages() const { return !StandardMessages.empty() || !ExtendedMessages.empty(); }
    bool FindMessage(uint32_t key, bool extended, MessageMap::iterator& position);
    void AddMessage(uint32_t key, bool extended, CMessageInfo message);

    // name receives the message's name (at most 99 code-page-936 bytes) or "--".
    bool GetMessageName(uint32_t id, bool extended, char* name);
    bool DecodeFrame(uint32_t id, bool extended, int length, const uint8_t* data, std::vector<CSignalValue>& out);

    static void ConvertRawValue(CSignalInfo& signal, uint32_t raw);
    static void ExtractIntel(int32_t startBit, int32_t bitLength, const uint8_t* data, int length, uint32_t& raw);
    static void ExtractMotorola(int32_t startBit, int32_t bitLength, const uint8_t* data, int length, uint32_t& raw);

    MessageMap ExtendedMessages;
    MessageMap StandardMessages;

protected:
    IODManager() = default;

private:
    // The message that names and decodes frames of id, or null.
    CMessageInfo* LookUp(uint32_t id, bool extended);
};
