// korvane with the real host on the unpaced virtual bus: a recording of the receiving channel
// replays frame for frame through the file sender's engine; the recorder's answers reach the
// channel frame; the Ostrel window tells the frame when the user closes it; a close, a command or
// a send that comes inside the recorder's box of a close adds nothing; the recorder and the Ostrel
// window opened on a channel that already sends get its transmitted frames.
#include "ShellFixture.h"

#include "InputFile.h"
#include "InputKind.h"
#include "KorvaneView.h"
#include "Pellix.h"
#include "PellixFiles.h"
#include "kit/dialog.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace {

using shelltest::ShellTest;
using shelltest::WhenModal;

constexpr const char* kPair = "[DEVICEINFO]\r\nCOUNT=1\r\n1=Pair|4|2|direct.so\r\n";
constexpr uint32_t kDevType = 4;
constexpr int kRecorderWrittenField = 1004;    // the recorder window's count of frames written
constexpr int kOstrelTransmittedField = 1106;  // the Ostrel window's count of transmitted frames
constexpr int kSendCountField = 1014;          // of the basic send pane

// Chooses path in the save dialog.
void SaveAs(const std::string& path)
{
    WhenModal([path](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(files, nullptr);
        files->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(path));
        QMetaObject::invokeMethod(files, "accept");
    });
}

// Frame i of the recording: identifiers, formats, lengths and data all change.
CanFrame Numbered(uint32_t i)
{
    CanFrame frame{};
    frame.isExtended = i % 3 == 0;
    frame.id = frame.isExtended ? 0x10000000u + i : i % 0x800;
    frame.dataLen = static_cast<uint8_t>(i % 9);
    for (uint8_t b = 0; b < 8; ++b) frame.data[b] = static_cast<uint8_t>((i >> (b % 4 * 8)) + b);
    return frame;
}

class HostToolsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start(kPair);
        global->m_host.Bind(MORKETT_FILE);
    }

    CChildFrame* OpenRunningChannel(int canIndex)
    {
        CKorvaneDoc* document = OpenChannel(canIndex, TRUE);
        EXPECT_NE(document, nullptr);
        CChildFrame* frame = document->GetFrame();
        EXPECT_TRUE(testsupport::PumpUntil([frame] { return frame->GetActiveView()->IsRunning(); }));
        return frame;
    }

    void Record(CChildFrame* frame, const std::string& path)
    {
        SaveAs(path);
        frame->OnCommand(ID_TOOL_RECORD);
        ASSERT_EQ(frame->m_bToolOpen[TOOL_RECORDER].load(), 1);
    }

    static QWidget* TopLevelTitled(const QString& title)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->windowTitle() == title) return widget;
        return nullptr;
    }
};

TEST_F(HostToolsTest, RecordingOfTheReceivingChannelReplaysFrameForFrame)
{
    const std::string path = folder.file("received.can");
    OpenRunningChannel(0);
    CChildFrame* receiver = OpenRunningChannel(1);
    SaveAs(path);
    receiver->OnCommand(ID_TOOL_RECORD);
    ASSERT_EQ(receiver->m_bToolOpen[TOOL_RECORDER].load(), 1);
    auto* status = dynamic_cast<kit::CDialog*>(kit::CWnd::FromWidget(TopLevelTitled("实时保存")));
    ASSERT_NE(status, nullptr);

    // Sent on channel 0 in rounds the receive thread keeps up with.
    constexpr uint32_t kFrames = 100000;
    std::vector<CanFrame> sent;
    for (uint32_t i = 0; i < kFrames; ++i) sent.push_back(Numbered(i));
    const ChannelDescriptor& channel = global->m_documents.back()->GetChannel();  // the receiver's
    for (uint32_t at = 0; at < kFrames; at += 1000) {
        for (uint32_t batch = at; batch < at + 1000; batch += 100)
            ASSERT_EQ(VCI_Transmit(kDevType, 0, 0, &sent[batch], 100), 100);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return channel.rxCount.load() >= at + 1000; }));
    }
    // The receive thread counts a batch before it hands the batch to the recorder: the recording
    // stops once the recorder's window shows every frame written.
    EXPECT_TRUE(testsupport::PumpUntil(
        [&] { return status->GetDlgItemText(kRecorderWrittenField) == std::to_string(kFrames); }));
    receiver->OnCommand(ID_TOOL_STOP_RECORD);
    EXPECT_EQ(receiver->m_bToolOpen[TOOL_RECORDER].load(), 0);
    EXPECT_EQ(TopLevelTitled("实时保存"), nullptr);
    EXPECT_EQ(std::filesystem::file_size(path), kOrbicaHeaderSize + kFrames * kOrbicaRecordSize);
    CloseAllChannels();

    // The file sender's engine replays the file from channel 0 to channel 1.
    ASSERT_EQ(VCI_OpenDevice(kDevType, 0, 0), 1u);
    CanInitConfig config{0, 0xFFFFFFFF, 0, 1, 0x00, 0x14, 0};
    for (uint32_t canIndex : {0u, 1u}) {
        ASSERT_EQ(VCI_InitCAN(kDevType, 0, canIndex, &config), 1u);
        ASSERT_EQ(VCI_StartCAN(kDevType, 0, canIndex), 1u);
    }
    CInputFile file;
    ASSERT_TRUE(file.Open(path));
    uint64_t remaining = CountToSend(file, OrbicaCanFile, path).value_or(0);
    ASSERT_EQ(remaining, kFrames);
    SendGroupList groups;
    groups.Add(std::make_unique<SendGroup>(SendGroup{CanFrame{}, 100, {}}));
    CPellix engine(&groups, &file);
    engine.SetFileKind(OrbicaCanFile);
    std::vector<CanFrame> replayed;
    while (remaining > 0) {
        const uint64_t amount = engine.ReadCan(remaining);
        ASSERT_GT(amount, 0u);
        const std::vector<CanFrame>& batch = groups.First()->frames;
        ASSERT_EQ(VCI_Transmit(kDevType, 0, 0, batch.data(), static_cast<uint32_t>(batch.size())),
                  static_cast<int32_t>(batch.size()));
        CanFrame received[100];
        const int32_t n = VCI_Receive(kDevType, 0, 1, received, 100, 100);
        replayed.insert(replayed.end(), received, received + std::max(n, 0));
        remaining -= amount;
    }
    CanFrame late[100];
    for (int32_t n; (n = VCI_Receive(kDevType, 0, 1, late, 100, 100)) > 0;) replayed.insert(replayed.end(), late, late + n);
    VCI_CloseDevice(kDevType, 0);
    ASSERT_EQ(replayed.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i)
        ASSERT_TRUE(pellixtest::SameOnTheWire(replayed[i], sent[i])) << "frame " << i;
}

TEST_F(HostToolsTest, RecorderAnswersReachTheChannelFrame)
{
    CChildFrame* first = OpenRunningChannel(0);
    CChildFrame* second = OpenRunningChannel(1);
    shelltest::WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    first->OnCommand(ID_TOOL_RECORD);  // cancelled: nothing, and no message
    EXPECT_EQ(first->m_bToolOpen[TOOL_RECORDER].load(), 0);

    const std::string path = folder.file("shared.can");
    SaveAs(path);
    first->OnCommand(ID_TOOL_RECORD);
    EXPECT_EQ(first->m_bToolOpen[TOOL_RECORDER].load(), 1);

    // The second channel picks the file the first one writes; it appears when that recording
    // stops, so nobody is asked to replace it.
    std::string box;
    WhenModal([path, &box](QWidget* modal) {
        qobject_cast<QFileDialog*>(modal)->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(path));
        QMetaObject::invokeMethod(modal, "accept");
        shelltest::AnswerMessageBox(box);
    });
    second->OnCommand(ID_TOOL_RECORD);
    EXPECT_EQ(box, "指定文件正在使用中！");
    EXPECT_EQ(second->m_bToolOpen[TOOL_RECORDER].load(), 0);
    first->OnCommand(ID_TOOL_STOP_RECORD);
}

TEST_F(HostToolsTest, OstrelTellsTheFrameWhenTheUserClosesItOnly)
{
    CChildFrame* frame = OpenRunningChannel(0);
    frame->OnCommand(ID_TOOL_OSTREL);
    ASSERT_EQ(frame->m_bToolOpen[TOOL_OSTREL].load(), 1);
    QWidget* window = TopLevelTitled("Ostrel 总线流量");
    ASSERT_NE(window, nullptr);
    window->close();
    EXPECT_TRUE(testsupport::PumpUntil([frame] { return frame->m_bToolOpen[TOOL_OSTREL].load() == 0; }));
    EXPECT_EQ(TopLevelTitled("Ostrel 总线流量"), nullptr);

    // Opened again and closed with the channel window: the host closes it without a message.
    frame->OnCommand(ID_TOOL_OSTREL);
    ASSERT_NE(TopLevelTitled("Ostrel 总线流量"), nullptr);
    CloseAllChannels();
    testsupport::Pump();
    EXPECT_EQ(TopLevelTitled("Ostrel 总线流量"), nullptr);
}

enum class Closer { MainWindow, BrokenChannel, OtherChannel };

// Two running channels; the broken one records under a name that a folder takes before the end,
// so that its close shows the recorder's failure box.
class BoxOfAClose : public HostToolsTest {
protected:
    void SetUp() override
    {
        HostToolsTest::SetUp();
        broken = OpenRunningChannel(0);
        other = OpenRunningChannel(1);
        const std::string path = folder.file("broken.can");
        Record(broken, path);
        std::filesystem::create_directory(path);
    }

    HWND Handle(Closer closer)
    {
        if (closer == Closer::MainWindow) return MainFrame().GetSafeHwnd();
        return (closer == Closer::BrokenChannel ? broken : other)->GetSafeHwnd();
    }

    // Runs action inside the recorder's failure box once it shows, then closes the box.
    static void InTheBox(std::function<void(QMessageBox*)> action)
    {
        WhenModal(
            [action](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                action(box);
                box->close();
            },
            [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; });
    }

    CChildFrame* broken = nullptr;
    CChildFrame* other = nullptr;
};

// The window whose close runs while the recorder's failure box is open, and the one whose close
// is asked while it is.
struct CloseAskedAgainCase {
    const char* label;
    Closer first;
    Closer again;
};

void PrintTo(const CloseAskedAgainCase& c, std::ostream* out)
{
    *out << c.label;
}

class CloseAskedAgain : public BoxOfAClose, public testing::WithParamInterface<CloseAskedAgainCase> {};

// A box's event loop handles a close asked again (a double click on a busy window, the close box
// and a signal together): as written, the window closed twice and the first close returned into
// a deleted frame. Each channel window closes once, through its own close; the program ends when
// its main window's close was asked, with the other channel's recording finished.
TEST_P(CloseAskedAgain, AddsNothingAndEveryChannelWindowClosesOnce)
{
    const CloseAskedAgainCase& c = GetParam();
    const std::string keptPath = folder.file("kept.can");
    Record(other, keptPath);
    const HWND again = Handle(c.again);
    const std::vector<CKorvaneDoc*> both = global->m_documents;
    const bool programEnds = c.first == Closer::MainWindow || c.again == Closer::MainWindow;

    std::string box;
    std::vector<CKorvaneDoc*> inTheBox;
    InTheBox([&](QMessageBox* shown) {
        ::PostMessage(again, WM_CLOSE);
        testsupport::Pump();
        inTheBox = global->m_documents;
        box = shown->text().toStdString();
    });
    ::SendMessage(Handle(c.first), WM_CLOSE);
    EXPECT_NE(box.find("失败"), std::string::npos) << box;
    EXPECT_EQ(inTheBox, both);
    if (programEnds) {
        EXPECT_TRUE(testsupport::PumpUntil([&] { return MainFrame().GetSafeHwnd() == nullptr; }));
        EXPECT_TRUE(global->m_documents.empty());
        EXPECT_EQ(InUse(kDevType, 0), 0u);
    } else {
        testsupport::PumpFor(50);
        EXPECT_EQ(global->m_documents, std::vector<CKorvaneDoc*>{both[1]});
        EXPECT_EQ(InUse(kDevType, 0), 0x2u);
        MainFrame().SendMessage(WM_CLOSE);
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(keptPath));
    const std::uintmax_t size = std::filesystem::file_size(keptPath);
    EXPECT_GE(size, kOrbicaHeaderSize);
    EXPECT_EQ((size - kOrbicaHeaderSize) % kOrbicaRecordSize, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Closes, CloseAskedAgain,
    testing::Values(CloseAskedAgainCase{"main_window_again_at_the_exit", Closer::MainWindow, Closer::MainWindow},
                    CloseAskedAgainCase{"channel_again_in_its_own_close", Closer::BrokenChannel, Closer::BrokenChannel},
                    CloseAskedAgainCase{"main_window_in_a_channels_own_close", Closer::BrokenChannel,
                                        Closer::MainWindow},
                    CloseAskedAgainCase{"other_channel_at_the_exit", Closer::MainWindow, Closer::OtherChannel}),
    [](const auto& info) { return info.param.label; });

struct CommandInABoxCase {
    const char* label;
    Closer closing;  // the window whose close shows the box
    Closer target;   // a channel window gets the analyser's command, the main window a device's
};

void PrintTo(const CommandInABoxCase& c, std::ostream* out)
{
    *out << c.label;
}

class CommandInABoxOfAClose : public BoxOfAClose, public testing::WithParamInterface<CommandInABoxCase> {};

// A command posted before the box of a close showed (a toolbar click on a busy window) reaches its
// window inside the box: as written, the analyser asked for its file and then stayed open with no
// channel, and a device's set-up opened during the exit. A closing window starts nothing.
TEST_P(CommandInABoxOfAClose, StartsNothing)
{
    const CommandInABoxCase& c = GetParam();
    const HWND target = Handle(c.target);
    const UINT command = c.target == Closer::MainWindow ? ID_DEVICE_FIRST : ID_TOOL_DBC;
    CKorvaneDoc* otherDocument = &other->GetDocument();

    std::vector<std::string> opened;  // the modal windows that showed inside the box
    InTheBox([&](QMessageBox* box) {
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()); modal && modal != box) {
                opened.push_back(modal->metaObject()->className());
                modal->reject();
            }
        });
        watch.start(5);
        ::PostMessage(target, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED), 0);
        testsupport::PumpFor(200);
    });
    ::SendMessage(Handle(c.closing), WM_CLOSE);
    testsupport::Pump();
    EXPECT_EQ(opened, std::vector<std::string>{});
    EXPECT_EQ(TopLevelTitled("Sandrel-未加载协议文件"), nullptr);
    const bool exit = c.closing == Closer::MainWindow;
    EXPECT_EQ(global->m_documents, exit ? std::vector<CKorvaneDoc*>{} : std::vector<CKorvaneDoc*>{otherDocument});
}

INSTANTIATE_TEST_SUITE_P(
    Closes, CommandInABoxOfAClose,
    testing::Values(
        CommandInABoxCase{"analyser_on_the_channel_closing_at_the_exit", Closer::MainWindow, Closer::BrokenChannel},
        CommandInABoxCase{"analyser_on_a_channel_still_open_at_the_exit", Closer::MainWindow, Closer::OtherChannel},
        CommandInABoxCase{"analyser_on_the_channel_in_its_own_close", Closer::BrokenChannel, Closer::BrokenChannel},
        CommandInABoxCase{"device_set_up_at_the_exit", Closer::MainWindow, Closer::MainWindow}),
    [](const auto& info) { return info.param.label; });

struct SendInABoxCase {
    const char* label;
    Closer closing;  // the window whose close shows the box
    bool exitAsked;  // the main window's close is asked next, and waits for that close to end
    Closer sender;   // the channel window whose basic pane sends, once the closes are asked
};

void PrintTo(const SendInABoxCase& c, std::ostream* out)
{
    *out << c.label;
}

class SendInABoxOfAClose : public BoxOfAClose, public testing::WithParamInterface<SendInABoxCase> {
protected:
    // What both channels transmitted and received: nothing else sends on their bus.
    uint64_t FramesOnTheBus() const
    {
        uint64_t frames = 0;
        for (const auto& channel : global->m_channels) frames += channel->txCount.load() + channel->rxCount.load();
        return frames;
    }
};

// A send pressed while a close waits in the queue (a busy window: its close box, then Send)
// reaches the channel's view inside the box of that close: as written, the closing channel sent
// its frame there, and so did every channel during the exit. A closing channel, and every channel
// while the exit waits or runs, sends nothing, and the pane that asked shows Send again, no send
// running.
TEST_P(SendInABoxOfAClose, SendsNothing)
{
    const SendInABoxCase& c = GetParam();
    CDlgSendBase& pane = (c.sender == Closer::BrokenChannel ? broken : other)->m_dlgSendBase;
    std::optional<uint64_t> framesInTheBox;
    std::pair<bool, bool> sendAndStopInTheBox;
    InTheBox([&](QMessageBox*) {
        testsupport::PumpFor(200);
        framesInTheBox = FramesOnTheBus();
        sendAndStopInTheBox = {pane.GetDlgItem(IDC_SEND)->isEnabled(), pane.GetDlgItem(IDC_SEND_STOP)->isEnabled()};
    });
    ::PostMessage(Handle(c.closing), WM_CLOSE);
    if (c.exitAsked) MainFrame().PostMessage(WM_CLOSE);
    pane.OnSend();
    const std::size_t left = c.closing == Closer::MainWindow || c.exitAsked ? 0 : 1;
    ASSERT_TRUE(testsupport::PumpUntil([&] { return global->m_documents.size() == left; }));
    EXPECT_EQ(framesInTheBox, 0u);
    EXPECT_EQ(sendAndStopInTheBox, std::make_pair(true, false));
    testsupport::PumpFor(50);
    EXPECT_EQ(FramesOnTheBus(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Closes, SendInABoxOfAClose,
                         testing::Values(SendInABoxCase{"send_on_the_channel_closing_at_the_exit", Closer::MainWindow,
                                                        false, Closer::BrokenChannel},
                                         SendInABoxCase{"send_on_a_channel_still_open_at_the_exit", Closer::MainWindow,
                                                        false, Closer::OtherChannel},
                                         SendInABoxCase{"send_on_the_channel_in_its_own_close", Closer::BrokenChannel,
                                                        false, Closer::BrokenChannel},
                                         SendInABoxCase{"send_on_another_channel_while_the_exit_waits",
                                                        Closer::BrokenChannel, true, Closer::OtherChannel}),
                         [](const auto& info) { return info.param.label; });

// A tool of the host's own, opened by its command on a channel that sends without end.
struct ToolDuringASend {
    const char* name;
    UINT command;
    const char* title;
    int countField;  // the tool window's count of the channel's transmitted frames
    bool records;    // writes them to a file chosen at the opening
};

void PrintTo(const ToolDuringASend& tool, std::ostream* out)
{
    *out << tool.name;
}

class HostToolDuringASendTest : public HostToolsTest, public testing::WithParamInterface<ToolDuringASend> {};

// The sending channel receives nothing, so everything its tool counts or writes was transmitted
// by the send that ran before the tool opened.
TEST_P(HostToolDuringASendTest, GetsTheTransmittedFramesOfTheRunningSend)
{
    const ToolDuringASend& tool = GetParam();
    CChildFrame* sender = OpenRunningChannel(0);
    OpenRunningChannel(1);  // acknowledges
    const ChannelDescriptor& sent = sender->GetDocument().GetChannel();
    sender->m_dlgSendBase.SetDlgItemText(kSendCountField, "-1");
    sender->m_dlgSendBase.OnSend();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return sent.txCount.load() > 1000; }));

    const std::string path = folder.file("sent.can");
    if (tool.records) SaveAs(path);
    sender->OnCommand(tool.command);
    auto* window = dynamic_cast<kit::CDialog*>(kit::CWnd::FromWidget(TopLevelTitled(tool.title)));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return std::stoull(window->GetDlgItemText(tool.countField)) > 0; }));
    EXPECT_EQ(sent.rxCount.load(), 0u);
    CloseAllChannels();  // closes the tool, and with it the recording
    if (tool.records) {
        const std::uintmax_t size = std::filesystem::file_size(path);
        EXPECT_GT(size, kOrbicaHeaderSize);
        EXPECT_EQ((size - kOrbicaHeaderSize) % kOrbicaRecordSize, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, HostToolDuringASendTest,
                         testing::Values(ToolDuringASend{"RecorderOpenedDuringASend", ID_TOOL_RECORD, "实时保存",
                                                         kRecorderWrittenField, true},
                                         ToolDuringASend{"OstrelOpenedDuringASend", ID_TOOL_OSTREL, "Ostrel 总线流量",
                                                         kOstrelTransmittedField, false}),
                         [](const testing::TestParamInfo<ToolDuringASend>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
