// korvane with the real host and the frame analyser: the DBC button of a channel window opens an
// analyser on that channel, which names and decodes with the sample protocol what the other
// channel of the virtual bus sends, or what its own channel's running send transmits; closing it
// by its close box tells the channel, and closing the channel window closes it. The analyser's
// program folder is this test's own folder.
#include "ShellFixture.h"

#include "FrameHelpers.h"
#include "kit/profile.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

using shelltest::ShellTest;

constexpr const char* kPair = "[DEVICEINFO]\r\nCOUNT=1\r\n1=Pair|4|2|direct.so\r\n";
constexpr uint32_t kDevType = 4;
const std::string kSampleDbc = std::string(KORVANE_APP_DIR) + "/DBCFiles/KorvaneSample.dbc";
constexpr uint32_t kEngineReportPgn = 0xFF10;  // the sample's EngineReport, 20 bytes
constexpr int kNameColumn = 3;                  // of the frame list
constexpr int kSignalNameColumn = 1;
constexpr int kSignalDescriptionColumn = 3;
constexpr int kSignalRawColumn = 4;
constexpr int kDirectionColumn = 1;    // of the frame list
constexpr int kSendCountField = 1014;  // of the basic send pane

std::string Utf8(const char* text) { return QString::fromUtf8(text).toStdString(); }

// The analysers' top-level windows.
std::vector<QWidget*> Analysers()
{
    std::vector<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle().startsWith("Sandrel-")) windows.push_back(widget);
    }
    return windows;
}

// A row of the signal list.
struct DecodedRow {
    std::string name;
    std::string description;
    std::string raw;
};

struct ExpectedSignal {
    const char* name;
    uint32_t raw;
    const char* description = nullptr;  // not looked at when null
};

// The signal list holds exactly these signals, in this order.
void ExpectDecoded(const std::vector<DecodedRow>& rows, std::initializer_list<ExpectedSignal> expected)
{
    ASSERT_EQ(rows.size(), expected.size());
    size_t row = 0;
    for (const ExpectedSignal& signal : expected) {
        SCOPED_TRACE(signal.name);
        EXPECT_EQ(rows[row].name, signal.name);
        EXPECT_EQ(rows[row].raw, std::to_string(signal.raw));
        if (signal.description) {
            EXPECT_EQ(rows[row].description, signal.description);
        }
        ++row;
    }
}

// The value of an Intel (little-endian) signal of the bytes.
uint32_t IntelRaw(const std::vector<uint8_t>& bytes, int startBit, int bitLength)
{
    uint64_t raw = 0;
    for (int bit = 0; bit < bitLength; ++bit) {
        const int at = startBit + bit;
        raw |= static_cast<uint64_t>((bytes[static_cast<size_t>(at / 8)] >> (at % 8)) & 1) << bit;
    }
    return static_cast<uint32_t>(raw);
}

class AnalyserOnAChannel : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The analyser opens on the protocol it remembers: the sample.
        const std::filesystem::path language = ExecutableFolder() / "language";
        std::filesystem::create_directories(language);
        kit::WriteProfileString((language / "config.ini").string(), "PATH", "Path", kSampleDbc);
        Start(kPair);
        global->m_host.Bind(KORVANE_APP_DIR "/Morkett.so");
        sender = OpenRunningChannel(0);
        receiver = OpenRunningChannel(1);
    }

    // The channel windows close their analysers; the main window's close would leave them to
    // the plug-in's unloading at the end of the process.
    void TearDown() override
    {
        CloseAllChannels();
        ShellTest::TearDown();
    }

    static std::filesystem::path ExecutableFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

    CChildFrame* OpenRunningChannel(int canIndex)
    {
        CKorvaneDoc* document = OpenChannel(canIndex, TRUE);
        EXPECT_NE(document, nullptr);
        CChildFrame* frame = document->GetFrame();
        EXPECT_TRUE(testsupport::PumpUntil([frame] { return frame->GetActiveView()->IsRunning(); }));
        return frame;
    }

    // The DBC button of the channel; the analyser it opened, or nullptr.
    static QWidget* OpenAnalyser(CChildFrame& channel)
    {
        channel.OnCommand(ID_TOOL_DBC);
        testsupport::Pump();
        const std::vector<QWidget*> windows = Analysers();
        return windows.size() == 1 ? windows.front() : nullptr;
    }

    static QTreeView* FrameList(QWidget* window) { return window->findChildren<QTreeView*>().front(); }
    static QTreeView* SignalList(QWidget* window) { return window->findChildren<QTreeView*>().back(); }

    static std::string Cell(QTreeView* list, int row, int column)
    {
        const QAbstractItemModel* model = list->model();
        return model->data(model->index(row, column)).toString().toStdString();
    }

    // Selects a row of the frame list as a click does; the cells of the signal list it decodes.
    static std::vector<DecodedRow> SelectAndDecode(QWidget* window, int row)
    {
        QTreeView* frames = FrameList(window);
        frames->selectionModel()->setCurrentIndex(frames->model()->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        testsupport::Pump();
        QTreeView* signalList = SignalList(window);
        std::vector<DecodedRow> rows;
        // The list's rows past the decoded signals are blank.
        for (int r = 0; r < signalList->model()->rowCount() && !Cell(signalList, r, kSignalNameColumn).empty(); ++r) {
            rows.push_back({Cell(signalList, r, kSignalNameColumn), Cell(signalList, r, kSignalDescriptionColumn),
                            Cell(signalList, r, kSignalRawColumn)});
        }
        return rows;
    }

    CChildFrame* sender = nullptr;
    CChildFrame* receiver = nullptr;
};

TEST_F(AnalyserOnAChannel, FramesSentFromTheOtherChannelAreNamedAndDecoded)
{
    QWidget* window = OpenAnalyser(*receiver);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(receiver->m_bToolOpen[TOOL_ANALYSER].load(), 1);
    EXPECT_EQ(window->windowTitle().toStdString(), "Sandrel-" + kSampleDbc);

    // The send pane's default frame: standard identifier 0, data 00 01 .. 07.
    sender->m_dlgSendBase.OnSend();
    QTreeView* frames = FrameList(window);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Cell(frames, 0, kNameColumn) == "KorvaneTest"; }));
    EXPECT_EQ(Cell(frames, 0, kDirectionColumn), Utf8("接收"));
    const std::vector<uint8_t> sent{0, 1, 2, 3, 4, 5, 6, 7};
    const std::vector<DecodedRow> test = SelectAndDecode(window, 0);
    // Voltage is big-endian from bit 47: byte 5 then byte 6.
    ExpectDecoded(test, {{"Counter", IntelRaw(sent, 0, 8)},
                         {"Mode", IntelRaw(sent, 8, 8), "Standby"},
                         {"Temperature", IntelRaw(sent, 16, 8)},
                         {"Speed", IntelRaw(sent, 24, 16)},
                         {"Voltage", static_cast<uint32_t>(sent[5] << 8 | sent[6])},
                         {"Checksum", IntelRaw(sent, 56, 8)}});

    // A J1939 transfer of EngineReport: the last packet's row decodes the reassembled message.
    std::vector<uint8_t> report(21);
    for (size_t i = 0; i < report.size(); ++i) report[i] = static_cast<uint8_t>(0x11 * (i + 1));
    std::vector<CanFrame> transfer{RequestToSend(20, kEngineReportPgn)};
    for (uint8_t packet = 0; packet < 3; ++packet) {
        CanFrame data = DataPacket(static_cast<uint8_t>(packet + 1), 0);
        std::copy_n(report.begin() + packet * 7, 7, data.data + 1);
        transfer.push_back(data);
    }
    ASSERT_EQ(VCI_Transmit(kDevType, 0, 0, transfer.data(), static_cast<uint32_t>(transfer.size())), 4);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !Cell(frames, 4, kNameColumn).empty(); }));
    EXPECT_EQ(Cell(frames, 1, kNameColumn), "TP_CM");
    for (int row = 2; row <= 4; ++row) EXPECT_EQ(Cell(frames, row, kNameColumn), "TP_DT") << row;
    ExpectDecoded(SelectAndDecode(window, 4), {{"SerialNumber", IntelRaw(report, 0, 32)},
                                               {"OperatingHours", IntelRaw(report, 32, 32)},
                                               {"FuelUsed", IntelRaw(report, 64, 32)},
                                               {"CoolantTemperature", IntelRaw(report, 96, 8)},
                                               {"OilPressure", IntelRaw(report, 104, 16)},
                                               {"State", IntelRaw(report, 120, 4)},
                                               {"Trailer", IntelRaw(report, 152, 8)}});
}

// The sending channel receives nothing: the frames its analyser lists were transmitted by the
// send that ran before the analyser opened.
TEST_F(AnalyserOnAChannel, AnalyserOpenedDuringASendListsItsTransmittedFrames)
{
    sender->m_dlgSendBase.SetDlgItemText(kSendCountField, "-1");
    sender->m_dlgSendBase.OnSend();
    const ChannelDescriptor& sent = sender->GetDocument().GetChannel();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return sent.txCount.load() > 100; }));
    QWidget* window = OpenAnalyser(*sender);
    ASSERT_NE(window, nullptr);
    QTreeView* frames = FrameList(window);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !Cell(frames, 0, kNameColumn).empty(); }));
    EXPECT_EQ(Cell(frames, 0, kNameColumn), "KorvaneTest");
    EXPECT_EQ(Cell(frames, 0, kDirectionColumn), Utf8("发送"));
}

TEST_F(AnalyserOnAChannel, TheCloseBoxTellsTheChannelAndTheButtonOpensItAgain)
{
    QWidget* window = OpenAnalyser(*receiver);
    ASSERT_NE(window, nullptr);
    window->close();
    EXPECT_TRUE(testsupport::PumpUntil([this] { return receiver->m_bToolOpen[TOOL_ANALYSER].load() == 0; }));
    EXPECT_TRUE(Analysers().empty());

    window = OpenAnalyser(*receiver);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(receiver->m_bToolOpen[TOOL_ANALYSER].load(), 1);
    // Frames still reach the new window.
    sender->m_dlgSendBase.OnSend();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !Cell(FrameList(window), 0, 4).empty(); }));
}

TEST_F(AnalyserOnAChannel, ClosingTheChannelWindowClosesItsAnalyser)
{
    ASSERT_NE(OpenAnalyser(*receiver), nullptr);
    CloseAllChannels();
    EXPECT_TRUE(testsupport::PumpUntil([] { return Analysers().empty(); }));
}

enum class ProgramCloses { ChannelWindow, MainWindow };

class AnalyserBoxAtOpening : public AnalyserOnAChannel, public testing::WithParamInterface<ProgramCloses> {};

// The analyser says, once it is up, that the protocol it remembers is gone; the channel window
// (or the whole program) closes meanwhile. As written, the message came while the channel was
// still opening the analyser, where no close reached it: the channel window went under the
// opening call, which then wrote into it.
TEST_P(AnalyserBoxAtOpening, GoesWithTheChannelWindow)
{
    const std::filesystem::path config = ExecutableFolder() / "language/config.ini";
    kit::WriteProfileString(config.string(), "PATH", "Path", (ExecutableFolder() / "gone.dbc").string());
    bool boxSeen = false;
    bool boxStayed = false;
    testsupport::WhenModal([&](QWidget* modal) {
        const QPointer<QWidget> box(modal);
        boxSeen = true;
        if (GetParam() == ProgramCloses::ChannelWindow) {
            receiver->SendMessage(WM_CLOSE);
        } else {
            MainFrame().SendMessage(WM_CLOSE);
        }
        boxStayed = !box.isNull();
        if (boxStayed) box->close();
    });
    receiver->OnCommand(ID_TOOL_DBC);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return boxSeen && Analysers().empty(); }));
    EXPECT_FALSE(boxStayed);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(global->m_documents.size(), GetParam() == ProgramCloses::ChannelWindow ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Closes, AnalyserBoxAtOpening,
                         testing::Values(ProgramCloses::ChannelWindow, ProgramCloses::MainWindow),
                         [](const auto& info) {
                             return std::string(info.param == ProgramCloses::ChannelWindow ? "channel_window"
                                                                                           : "main_window");
                         });

}  // namespace
