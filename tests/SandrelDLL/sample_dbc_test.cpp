// The sample protocol of the program folder's DBCFiles/: it must name and decode the send
// panes' default frame and a J1939 transfer, and load without a parse failure.
#include "DBCODManager.h"
#include "FrameBuffer.h"
#include "FrameHelpers.h"
#include "QuorvelLog.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

namespace {

// A decoded signal's value text and description, looked up by signal name.
struct Decoded {
    std::string value;
    std::string description;
};

class SampleDbc : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(model.Load(std::string(KORVANE_SOURCE_DIR) + "/dist/DBCFiles/KorvaneSample.dbc"));
    }

    std::string Name(const CanFrame& frame)
    {
        char name[kMessageNameSize];
        model.GetMessageName(frame.id, frame.isExtended, name);
        return name;
    }

    // Decoding must succeed. Signals are keyed by name, so a repeated name would collapse to one
    // entry and fail the size checks below.
    std::map<std::string, Decoded> Decode(uint32_t id, bool extended, int length, const uint8_t* data)
    {
        std::vector<CSignalValue> signals;
        EXPECT_TRUE(model.DecodeFrame(id, extended, length, data, signals));
        std::map<std::string, Decoded> byName;
        for (const CSignalValue& signal : signals) byName[signal.Name] = {signal.ValueText, signal.Description};
        return byName;
    }

    // Declared in this order because log takes the folder's path and model takes log, and members
    // are built top to bottom.
    testsupport::TempDir logFolder;
    CQuorvelLog log{logFolder.path().string()};
    CDBCODManager model{log};
};

TEST_F(SampleDbc, LoadsWithoutAParseFailure)
{
    // std::filesystem::file_size throws if the file is missing, so after SetUp's load the log file
    // must exist and be empty.
    const std::string logFile = logFolder.file("dbcLog.log");
    EXPECT_EQ(std::filesystem::file_size(logFile), 0u);
}

TEST_F(SampleDbc, DecodesTheSendPanesDefaultFrame)
{
    // Identifier 0 as a standard frame carrying the bytes 0 to 7.
    const CanFrame frame = MakeFrame(0x000, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, false);
    EXPECT_EQ(Name(frame), "KorvaneTest");
    const std::map<std::string, Decoded> expected = {
        {"Counter", {"0.00", "--"}},      {"Mode", {"1.00", "Standby"}},    {"Temperature", {"-38.00degC", "--"}},
        {"Speed", {"10.27km/h", "--"}}, {"Voltage", {"12.86V", "--"}}, {"Checksum", {"7.00", "--"}},
    };
    const auto decoded = Decode(frame.id, false, frame.dataLen, frame.data);
    ASSERT_EQ(decoded.size(), expected.size());
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name);
        ASSERT_EQ(decoded.count(name), 1u);
        EXPECT_EQ(decoded.at(name).value, value.value);
        EXPECT_EQ(decoded.at(name).description, value.description);
    }
}

TEST_F(SampleDbc, NamesAndDecodesAJ1939Transfer)
{
    // EngineReport (PGN FF10), 20 bytes in three packets, from address 0x21 to address 0x42.
    const CanFrame rts = MakeFrame(0x1CEC4221, {16, 20, 0, 3, 0xFF, 0x10, 0xFF, 0x00});
    // The three packets carry 21 bytes after their sequence numbers. Only 20 were announced, so
    // the final 0xFF falls outside the message and 0x5A is its last byte.
    const std::vector<CanFrame> packets = {
        MakeFrame(0x1CEB4221, {1, 0x45, 0x23, 0x01, 0x00, 0x20, 0x4E, 0x00}),
        MakeFrame(0x1CEB4221, {2, 0x00, 0xB8, 0x0B, 0x00, 0x00, 0x82, 0xAC}),
        MakeFrame(0x1CEB4221, {3, 0x0D, 0x01, 0xFF, 0xFF, 0xFF, 0x5A, 0xFF}),
    };
    EXPECT_EQ(Name(rts), "TP_CM");
    EXPECT_EQ(Name(packets[0]), "TP_DT");
    const auto announced = Decode(rts.id, true, rts.dataLen, rts.data);
    EXPECT_EQ(announced.at("Control").description, "RequestToSend");
    EXPECT_EQ(announced.at("AnnouncedPgn").value, "65296.00");

    TFrameBuffer<CFrameData> ring(16);
    ring.Push(CFrameData(rts));
    for (const CanFrame& packet : packets) ring.Push(CFrameData(packet));
    CFrameData message;
    uint32_t id = 0;
    // Row 2 is the second data packet. GetFrame returns 1 here, fills message with the assembled
    // payload and sets id, which is then passed to DecodeFrame.
    ASSERT_EQ(ring.GetFrame(2, message, id), 1);
    // SerialNumber 74565 is 0x012345, the payload bytes 45 23 01 read low byte first; Trailer 90
    // is 0x5A, the twentieth payload byte.
    const std::map<std::string, Decoded> expected = {
        {"SerialNumber", {"74565.00", "--"}},     {"OperatingHours", {"1000.00h", "--"}},
        {"FuelUsed", {"1500.00L", "--"}},         {"CoolantTemperature", {"90.00degC", "--"}},
        {"OilPressure", {"350.00kPa", "--"}},     {"State", {"1.00", "Running"}},
        {"Trailer", {"90.00", "--"}},
    };
    const auto decoded = Decode(id, message.frame.isExtended, message.assembledLen, message.assembledData.get());
    ASSERT_EQ(decoded.size(), expected.size());
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decoded.at(name).value, value.value);
        EXPECT_EQ(decoded.at(name).description, value.description);
    }
}

}  // namespace
