/*
 * Checks the signal decoder in two layers: raw bit extraction in Intel and Motorola order through
 * the static IODManager extractors, then decoding of whole frames through a CDBCODManager model
 * filled by hand. Fixed cases pin the edge behaviour of each order. A randomized sweep compares
 * every start and length with the eight bytes read as one 64-bit number. The Model fixture builds
 * a CMessageInfo, hands it to AddMessage and decodes with DecodeFrame. Those tests check physical
 * value, unit, value-table text, signedness, two-decimal formatting, identifier lookup and how
 * names are cut to fit.
 */
#include "DBCODManager.h"
#include "ODManager.h"
#include "QuorvelLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// One extraction call and its expected result: name labels the generated test, motorola picks the
// bit order, and raw is what the output must hold afterwards.
struct ExtractCase {
    const char* name;
    bool motorola;
    int32_t start;
    int32_t length;
    std::vector<uint8_t> data;
    uint32_t raw;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const ExtractCase& c, std::ostream* os) { *os << c.name; }

class Extraction : public testing::TestWithParam<ExtractCase> {};

TEST_P(Extraction, ReadsTheBitsInsideTheData)
{
    const auto& c = GetParam();
    // Seeded with a value no case expects, so a case expecting 0 fails unless the extractor writes
    // the output even when it reads nothing.
    uint32_t raw = 0xDEADBEEF;
    const int length = static_cast<int>(c.data.size());
    if (c.motorola) {
        IODManager::ExtractMotorola(c.start, c.length, c.data.data(), length, raw);
    } else {
        IODManager::ExtractIntel(c.start, c.length, c.data.data(), length, raw);
    }
    EXPECT_EQ(raw, c.raw);
}

// Read little-endian these bytes form 0xEFCDAB8967452301, big-endian 0x0123456789ABCDEF, which
// gives both longer_than_32_bits results.
const std::vector<uint8_t> kEight = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// Intel start counts up from bit 0 of byte 0. across_bytes: {0xAB, 0xCD} little-endian is 0xCDAB,
// shifted right 4 is 0xCDA, and its low 8 bits are 0xDA. A field running past the data keeps the
// bits that exist (start 16 over four bytes gives 0x0403), while a start beyond the data, a
// negative start or length, or no data give 0.
INSTANTIATE_TEST_SUITE_P(
    Intel, Extraction,
    testing::Values(ExtractCase{"across_bytes", false, 4, 8, {0xAB, 0xCD}, 0xDA},
                    ExtractCase{"whole_byte", false, 8, 8, {0x12, 0x34}, 0x34},
                    ExtractCase{"single_bit", false, 15, 1, {0x00, 0x80}, 1},
                    ExtractCase{"cut_short_by_length", false, 16, 32, {1, 2, 3, 4}, 0x0403},
                    ExtractCase{"longer_than_32_bits_keeps_low_32", false, 0, 64, kEight, 0x67452301},
                    ExtractCase{"start_beyond_data", false, 64, 8, kEight, 0},
                    ExtractCase{"huge_start_and_length", false, 2147483647, 2147483647, kEight, 0},
                    ExtractCase{"negative_start", false, -4, 8, kEight, 0},
                    ExtractCase{"negative_length", false, 0, -8, kEight, 0},
                    ExtractCase{"no_data", false, 0, 8, {}, 0}),
    [](const auto& info) { return info.param.name; });

// The Motorola start is the field's least significant bit; bit b of byte k sits at shift
// (n-1-k)*8+b in the n bytes read big-endian. twenty_bits: shift (2-2)*8+4 = 4, and 0xABCDE0 >> 4
// is 0xABCDE. Running past byte 0 keeps the bits that exist (start 8, length 24 over two bytes
// gives 0x1234), while a start outside the data gives 0.
INSTANTIATE_TEST_SUITE_P(
    Motorola, Extraction,
    testing::Values(ExtractCase{"sixteen_bits", true, 8, 16, {0x12, 0x34}, 0x1234},
                    ExtractCase{"twelve_bits", true, 8, 12, {0x12, 0x34}, 0x234},
                    ExtractCase{"inside_one_byte", true, 2, 4, {0b00111100}, 0xF},
                    ExtractCase{"twenty_bits", true, 20, 20, {0xAB, 0xCD, 0xE0}, 0xABCDE},
                    ExtractCase{"cut_short_by_length", true, 16, 24, {0x12, 0x34}, 0},
                    ExtractCase{"longer_than_32_bits_keeps_low_32", true, 56, 64, kEight, 0x89ABCDEF},
                    ExtractCase{"runs_past_byte_0", true, 8, 24, {0x12, 0x34}, 0x1234},
                    ExtractCase{"negative_start", true, -1, 8, kEight, 0},
                    ExtractCase{"huge_start", true, 2147483647, 8, kEight, 0},
                    ExtractCase{"negative_length", true, 8, -5, kEight, 0}),
    [](const auto& info) { return info.param.name; });

// Signals inside eight bytes read as plain integers: an Intel signal is a run of bits of the
// data taken as one little-endian number; a Motorola signal, whose start bit is its least
// significant bit, is a run of bits of the data taken as one big-endian number.
uint64_t LittleEndian(const std::vector<uint8_t>& data)
{
    // Byte i lands at bit 8*i, so byte 0 ends least significant.
    uint64_t value = 0;
    for (size_t i = 0; i < data.size(); ++i) value |= uint64_t{data[i]} << (8 * i);
    return value;
}

uint64_t BigEndian(const std::vector<uint8_t>& data)
{
    // Each byte shifts the earlier ones up, so byte 0 ends most significant.
    uint64_t value = 0;
    for (uint8_t byte : data) value = (value << 8) | byte;
    return value;
}

uint32_t LowBits(uint64_t value, int length)
{
    // length is at most 32 here, so shifting a 64-bit one by it cannot overflow; 32 keeps the
    // whole low word.
    return static_cast<uint32_t>(value & ((uint64_t{1} << length) - 1));
}

TEST(ExtractionOfRandomData, AgreesWithTheDataReadAsOneNumberForEveryStartAndLength)
{
    // A fixed seed makes the sixteen rounds of random bytes the same on every run.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> byteValue(0, 255);
    for (int round = 0; round < 16; ++round) {
        std::vector<uint8_t> data(8);
        for (uint8_t& byte : data) byte = static_cast<uint8_t>(byteValue(random));
        for (int start = 0; start < 64; ++start) {
            // Shift of the Motorola start bit in the big-endian number: start 20 is bit 4 of byte
            // 2, giving (7-2)*8+4 = 44.
            const int bigEndianShift = (7 - start / 8) * 8 + start % 8;
            for (int length = 1; length <= 32; ++length) {
                SCOPED_TRACE(testing::Message() << "start " << start << ", length " << length);
                uint32_t raw = 0;
                // Only fields ending inside the eight bytes are compared, because the reference
                // has no bits past bit 63; for start 20 the Motorola check allows lengths up to
                // 20, since 44 + 20 = 64.
                if (start + length <= 64) {
                    IODManager::ExtractIntel(start, length, data.data(), 8, raw);
                    EXPECT_EQ(raw, LowBits(LittleEndian(data) >> start, length));
                }
                if (bigEndianShift + length <= 64) {
                    IODManager::ExtractMotorola(start, length, data.data(), 8, raw);
                    EXPECT_EQ(raw, LowBits(BigEndian(data) >> bigEndianShift, length));
                }
            }
        }
    }
}

// A model filled by hand, keyed like the DBC reader keys it.
class Model : public testing::Test {
protected:
    Model() : log("") {}

    // Appends a signal and returns a reference into message.Signals; the next AddSignal may
    // reallocate that vector, so each test sets a returned signal's fields before adding another.
    CSignalInfo& AddSignal(CMessageInfo& message, const std::string& name, int32_t start, int32_t length)
    {
        CSignalInfo signal;
        signal.MessageId = message.Id;
        signal.Name = name;
        signal.StartBit = start;
        signal.BitLength = length;
        message.Signals.push_back(signal);
        return message.Signals.back();
    }

    // Takes the bytes by value so a braced list works, fails the test if DecodeFrame reports
    // failure, and returns the values in signal order.
    std::vector<CSignalValue> Decode(uint32_t id, bool extended, std::vector<uint8_t> data)
    {
        std::vector<CSignalValue> out;
        EXPECT_TRUE(model.DecodeFrame(id, extended, static_cast<int>(data.size()), data.data(), out));
        return out;
    }

    CQuorvelLog log;
    // Declared after log, so log is constructed first and can be handed to the model.
    CDBCODManager model{log};
};

TEST_F(Model, ValueTableTextReplacesTheNumber)
{
    CMessageInfo message;
    message.Id = 0x100;
    CSignalInfo& gear = AddSignal(message, "Gear", 0, 8);
    gear.Factor = 10;
    // Surrounding double quotes on units and table texts are dropped in the output ("x", "On"),
    // while unquoted "Plain" comes out as is.
    gear.Unit = "\"x\"";
    gear.ValueTable.Values = {{1, "\"On\""}, {2, "Plain"}};
    model.AddMessage(0x100, false, message);

    // Raw 1 has a table entry: ValueText shows 1.00 with no unit and the text goes to Description.
    // Raw 3 has none: 3 * 10 = 30 gets the unit and Description is "--".
    const auto on = Decode(0x100, false, {1});
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].ValueText, "1.00");
    EXPECT_EQ(on[0].Description, "On");
    EXPECT_EQ(on[0].Raw, 1u);
    EXPECT_EQ(Decode(0x100, false, {2})[0].Description, "Plain");
    const auto other = Decode(0x100, false, {3});
    EXPECT_EQ(other[0].ValueText, "30.00x");
    EXPECT_EQ(other[0].Description, "--");
}

// Copies of a value table's texts share them until one is changed: then it changes alone.
TEST(ValueTexts, ACopyChangesAlone)
{
    CValueTexts texts{{1, "one"}};
    CValueTexts copy = texts;
    copy.emplace(2, "two");
    // emplace on an existing key keeps the first text, so the copy ends with two entries and key 1
    // still reads "one".
    copy.emplace(1, "again");
    EXPECT_EQ(texts.size(), 1u);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy.find(1)->second, "one");
    // Clearing the original afterwards must leave the copy's texts in place.
    texts.clear();
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(texts.find(1), texts.end());
    EXPECT_EQ(copy.find(2)->second, "two");
}

TEST_F(Model, FactorOffsetAndUnitWithoutTableEntry)
{
    CMessageInfo message;
    CSignalInfo& speed = AddSignal(message, "Speed", 0, 8);
    // Raw 100 * 0.5 - 40 = 10, shown as "10.00km/h".
    speed.Factor = 0.5;
    speed.Offset = -40;
    speed.Unit = "\"km/h\"";
    CSignalInfo& plain = AddSignal(message, "Plain", 8, 8);
    plain.Unit = "rpm";
    // A 600-character unit checks the text is not cut; Plain and Long both read byte 1, raw 7.
    const std::string longUnit(600, 'u');
    AddSignal(message, "Long", 8, 8).Unit = "\"" + longUnit + "\"";
    model.AddMessage(0x200, false, message);

    const auto values = Decode(0x200, false, {100, 7});
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].ValueText, "10.00km/h");
    EXPECT_EQ(values[0].Description, "--");
    EXPECT_EQ(values[1].ValueText, "7.00rpm");
    EXPECT_EQ(values[2].ValueText, "7.00" + longUnit);
    // Decoding also stores the physical value and the missing-table flag on the model's own signal
    // in StandardMessages.
    EXPECT_EQ(model.StandardMessages[0x200].Signals[0].PhysicalValue, 10.0);
    EXPECT_TRUE(model.StandardMessages[0x200].Signals[0].NoTableEntry);
}

TEST_F(Model, SignedSignalIsSignExtendedAndKeepsItsRawBits)
{
    CMessageInfo message;
    CSignalInfo& temperature = AddSignal(message, "T", 0, 8);
    // All three signals read the same bytes. 0xFF as signed 8 bits is -1 while Raw stays 0xFF;
    // four 0xFF bytes as signed 32 bits are -1, times 0.5 is -0.50; unsigned U reads 255.
    temperature.IsSigned = 1;
    temperature.ValueTable.Values = {{-2, "\"minus two\""}};
    CSignalInfo& wide = AddSignal(message, "W", 0, 32);
    wide.IsSigned = 1;
    wide.Factor = 0.5;
    AddSignal(message, "U", 0, 8);
    model.AddMessage(0x300, false, message);

    auto values = Decode(0x300, false, {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(values[0].ValueText, "-1.00");
    EXPECT_EQ(values[0].Raw, 0xFFu);
    EXPECT_EQ(values[1].ValueText, "-0.50");
    EXPECT_EQ(values[2].ValueText, "255.00");
    // 0xFE sign-extends to -2, and the table is looked up by that signed value.
    values = Decode(0x300, false, {0xFE, 0, 0, 0});
    EXPECT_EQ(values[0].Description, "minus two");
    EXPECT_EQ(values[0].ValueText, "-2.00");
}

TEST_F(Model, ValueTextIsWrittenAsPrintfWritesTwoDecimals)
{
    CMessageInfo message;
    AddSignal(message, "V", 0, 8);
    model.AddMessage(0x400, false, message);
    // The model keeps the message under StandardMessages, so changing this signal's factor affects
    // later decodes.
    CSignalInfo& signal = model.StandardMessages[0x400].Signals[0];
    // Exact halves (0.125), decimals stored just off a tie (1.005, 2.675), tiny and huge
    // magnitudes, and negatives that round to zero.
    std::vector<double> values = {0,        0.125,   0.375,    1.005,   2.675,  -0.001, -0.005, 0.995,
                                  -1234.565, 1e15,   -1e300,   4.5e15,  1e-300, 99.995, 0.045,  1.0 / 3};
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Magnitudes spread from 1e-4 to 1e12 on a log scale.
        const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-4, 12)(random));
        values.push_back(std::uniform_real_distribution<double>(-magnitude, magnitude)(random));
        values.push_back(std::round(values.back() * 1000) / 1000);  // thousandths ending in 5 are near-ties
    }
    for (const double value : values) {
        signal.Factor = value;  // raw 1 and offset 0: the physical value is 0 + factor
        // -1e300 prints a sign, 301 digits and ".00", 305 characters, so 400 bytes hold every
        // value here.
        char expected[400];
        std::snprintf(expected, sizeof(expected), "%.2f", 0 + value);
        EXPECT_EQ(Decode(0x400, false, {1})[0].ValueText, expected) << "value " << value;
    }
}

TEST_F(Model, MessageWithoutSignalsDecodesToNothing)
{
    // The output starts with three placeholders; DecodeFrame must return true and leave it empty.
    model.AddMessage(0x10, false, CMessageInfo{});
    std::vector<CSignalValue> out(3);
    const uint8_t data[1] = {};
    EXPECT_TRUE(model.DecodeFrame(0x10, false, 1, data, out));
    EXPECT_TRUE(out.empty());
}

TEST_F(Model, UnknownMessageIsNotDecoded)
{
    // For an unknown identifier DecodeFrame returns false and leaves the output as it was, and
    // GetMessageName returns false after writing "--".
    std::vector<CSignalValue> out(2);
    const uint8_t data[1] = {};
    EXPECT_FALSE(model.DecodeFrame(0x10, false, 1, data, out));
    EXPECT_EQ(out.size(), 2u);
    char name[kMessageNameSize];
    EXPECT_FALSE(model.GetMessageName(0x10, false, name));
    EXPECT_STREQ(name, "--");
}

TEST_F(Model, ExtendedFramesFindTheirMessageFromAnySource)
{
    CMessageInfo message;
    message.Name = "EEC1";
    // 0x0CF00417 and 0x18F004FE differ only in their top priority bits and low byte; both have
    // 0xF004 in bits 8 to 23, like the key 0xF00400.
    model.AddMessage(0xF00400, true, message);
    char name[kMessageNameSize];
    EXPECT_TRUE(model.GetMessageName(0x0CF00417, true, name));
    EXPECT_STREQ(name, "EEC1");
    EXPECT_TRUE(model.GetMessageName(0x18F004FE, true, name));
}

TEST_F(Model, ExtendedMessageWithASmallKeyStaysUnnamed)
{
    CMessageInfo message;
    message.Name = "Low";
    // 0x18000017 has zero in bits 8 to 23, matching key 0, yet the lookup must fail and write
    // "--".
    model.AddMessage(0, true, message);
    char name[kMessageNameSize];
    EXPECT_FALSE(model.GetMessageName(0x18000017, true, name));
    EXPECT_STREQ(name, "--");
}

struct NameCase {
    const char* name;
    std::string full;
    std::string handedOut;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class MessageName : public testing::TestWithParam<NameCase> {};

// Names are cut to 99 code-page bytes without splitting a character; the cases expect two bytes
// per Chinese character. 49 of them take 98 bytes and a 50th would make 100; after a one-byte "a",
// 1 + 49 * 2 = 99.
TEST_P(MessageName, IsCutToNinetyNineCodePageBytes)
{
    CQuorvelLog log("");
    CDBCODManager model(log);
    CMessageInfo message;
    message.Name = GetParam().full;
    model.AddMessage(0x1, false, message);
    char name[kMessageNameSize];
    EXPECT_TRUE(model.GetMessageName(0x1, false, name));
    EXPECT_EQ(std::string(name), GetParam().handedOut);
}

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Names, MessageName,
    testing::Values(NameCase{"short", "Engine", "Engine"},
                    NameCase{"ascii_150", std::string(150, 'n'), std::string(99, 'n')},
                    NameCase{"chinese_60", Repeat("帧", 60), Repeat("帧", 49)},
                    NameCase{"chinese_after_ascii", "a" + Repeat("帧", 60), "a" + Repeat("帧", 49)}),
    [](const auto& info) { return info.param.name; });

}  // namespace
