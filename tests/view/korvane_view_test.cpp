/*
 * Tests CKorvaneView on a virtual device through ViewFixture. Each test opens views with
 * OpenView(device, channel[, auto start]) and drives them with OnCommand and window messages. It
 * then checks list cells, command states, the shared settings in global, the recorded message
 * boxes and the notices posted to the frame's send dialogs. Later tests cover saving frames,
 * including failures parameterised by what already lies under the target name. Others cover the
 * go-to and display-count dialogs, run modally through a zero-delay timer, and a plug-in channel
 * whose entry points are bound to FakePlugin's static recorders.
 */
#include "ViewFixture.h"

#include "DlgGoto.h"
#include "DlgSetBuffer.h"

#include "FileSizeLimit.h"
#include "FolderWatch.h"
#include "ModalAnswers.h"
#include "NestedXml.h"
#include "PipeReader.h"
#include "QtTranslations.h"
#include "TerminationSignals.h"
#include "kit/module_strings.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

using testsupport::CountOf;
using testsupport::PumpFor;
using testsupport::PumpUntil;
using testsupport::RecordingWindow;

namespace {

// The order here fixes the order of the tokens in CommandStates: start, stop, device menu, hide
// sent, show sent, raw time, actual time. So "E0 -0 -0 E0 E1 E0 E1 " reads as: only start, hide
// sent, show sent, raw time and actual time enabled, with show sent and actual time checked.
constexpr UINT kCommands[] = {ID_CHANNEL_START,     ID_CHANNEL_STOP,     ID_CHANNEL_DEVICE_MENU, ID_CHANNEL_HIDE_SENT,
                              ID_CHANNEL_SHOW_SENT, ID_CHANNEL_RAW_TIME, ID_CHANNEL_ACTUAL_TIME};

// Enabled and checked state of the view's commands, as "E" or "-" and the check number.
std::string CommandStates(CKorvaneView& view)
{
    std::string states;
    for (UINT id : kCommands) {
        const kit::CCmdUI state = view.QueryCommandState(id);
        // Each command adds three characters, such as "E0 " for an enabled unchecked command; the
        // trailing space stays in every expected string.
        states += (state.m_bEnabled ? "E" : "-") + std::to_string(state.m_nCheck) + " ";
    }
    return states;
}

// Collects, in arrival order, the wParam of each WM_CHANNEL_RUNNING the dialog recorded: 1 after a
// start, 0 after a stop.
std::vector<UINT> RunningNotices(const RecordingWindow& dialog)
{
    std::vector<UINT> notices;
    for (const auto& m : dialog.messages)
        if (m.message == WM_CHANNEL_RUNNING) notices.push_back(static_cast<UINT>(m.wParam));
    return notices;
}

// Adds nothing; OpenView, global, frame, dir and Boxes are used as ViewFixture provides them.
class KorvaneViewTest : public testsupport::ViewFixture {};

TEST_F(KorvaneViewTest, InitialUpdateTitlesTheWindowAndBuildsTheList)
{
    // Set to 1 first, so the check below shows that opening the view resets it to 0.
    global->ShowOriginalTime = 1;
    // The list takes its row count from ShowBuffer, so it has 3000 rows although no frame is
    // stored.
    global->ShowBuffer = 3000;
    CKorvaneView& view = OpenView(0, 1);
    EXPECT_EQ(documents.back()->title, "Virtual 设备:0 通道:1");
    EXPECT_EQ(view.m_list.GetItemCount(), 3000);
    EXPECT_EQ(view.m_list.GetColumnTitle(0), "序号");
    EXPECT_EQ(view.m_list.GetColumnTitle(2), "时间标识");
    EXPECT_EQ(view.m_list.GetColumnTitle(7), "数据(HEX)");
    EXPECT_EQ(global->ShowOriginalTime, 0);  // every new window shows the actual time
    EXPECT_EQ(view.m_list.OnGetDispInfo(0, 0), "");  // rows past the stored frames are empty
    // A new list shows the ring of all frames; hiding sent frames points it at m_receivedFrames
    // instead.
    EXPECT_EQ(view.m_list.m_pBuffer, &view.m_allFrames);
}

TEST_F(KorvaneViewTest, FramesOfAnotherChannelArriveInTheListWithTheirCells)
{
    // Two views on channels 0 and 1 of device 0: b's channel transmits, and a lists the frame as
    // received.
    CKorvaneView& a = OpenView(0, 0);
    CKorvaneView& b = OpenView(0, 1);
    EXPECT_EQ(CommandStates(a), "E0 -0 -0 E0 E1 E0 E1 ");
    a.OnCommand(ID_CHANNEL_START);
    b.OnCommand(ID_CHANNEL_START);
    EXPECT_EQ(CommandStates(a), "-0 E0 E0 E0 E1 E0 E1 ");
    // Each send dialog gets a notice for every start, whichever view starts, so both hold two 1s.
    EXPECT_EQ(RunningNotices(frame.sendDialogs[0]), (std::vector<UINT>{1, 1}));
    EXPECT_EQ(RunningNotices(frame.sendDialogs[1]), (std::vector<UINT>{1, 1}));

    CanFrame sent{};
    sent.id = 0x123;
    sent.dataLen = 2;
    sent.data[0] = 1;
    sent.data[1] = 2;
    // One frame sent on channel 1 must arrive on channel 0, where view a shows it.
    ASSERT_EQ(VCI_Transmit(kDevType, 0, 1, &sent, 1), 1);
    // Frames reach the list through the event loop, so the test pumps until the identifier cell
    // appears.
    ASSERT_TRUE(PumpUntil([&] { return a.m_list.OnGetDispInfo(0, 3) == "0x00000123"; }));
    // The null entry skips the time column, whose text follows the clock; only its length is
    // checked below.
    const char* expected[] = {"00000000", "接收", nullptr, "0x00000123", "数据帧", "标准帧", "0x02", "01 02 "};
    for (int column = 0; column < korvane::kColumnCount; ++column) {
        if (!expected[column]) continue;
        EXPECT_EQ(a.m_list.OnGetDispInfo(0, column), expected[column]) << "column " << column;
    }
    EXPECT_EQ(a.m_list.OnGetDispInfo(0, 2).size(), 14u);  // hh:mm:ss.mmm.0
    EXPECT_EQ(a.m_list.OnGetDispInfo(1, 0), "");

    a.OnCommand(ID_CHANNEL_STOP);
    EXPECT_EQ(CommandStates(a), "E0 -0 -0 E0 E1 E0 E1 ");
    // Stopping a appends a 0 to the notices; b keeps running.
    EXPECT_EQ(RunningNotices(frame.sendDialogs[0]), (std::vector<UINT>{1, 1, 0}));
    b.OnCommand(ID_CHANNEL_STOP);
    // The device stays counted as open until the last of its running channels stops.
    EXPECT_EQ(global->OpenCount(kDevType, 0), 0);
    EXPECT_TRUE(global->boxes.empty());
}

TEST_F(KorvaneViewTest, AFailedStartShowsItsMessageAndStaysIdle)
{
    CKorvaneView& view = OpenView(8, 0);  // no device index 8
    view.OnCommand(ID_CHANNEL_START);
    // Boxes() gives each box as "level:text"; a failed start shows one box of level 2.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"2:启动设备失败。"}));
    EXPECT_FALSE(view.IsRunning());
    EXPECT_TRUE(view.QueryCommandState(ID_CHANNEL_START).m_bEnabled);
    EXPECT_TRUE(RunningNotices(frame.sendDialogs[0]).empty());

    // Device 0 opens but has no channel 6, so the start fails at a later step with its own
    // message.
    CKorvaneView& missingChannel = OpenView(0, 6);
    missingChannel.OnCommand(ID_CHANNEL_START);
    EXPECT_EQ(Boxes().back(), "2:初始化CAN失败。");
}

TEST_F(KorvaneViewTest, AutoStartStartsTheChannelOnceAfterTheInitialUpdate)
{
    // The third argument asks for the channel to start by itself after the initial update.
    CKorvaneView& automatic = OpenView(0, 0, TRUE);
    CKorvaneView& manual = OpenView(0, 1, FALSE);
    // The automatic start arrives through the event loop, so the test pumps until it is running.
    ASSERT_TRUE(PumpUntil([&] { return automatic.IsRunning(); }));
    // Pumping longer gives any second or misdirected start time to show up in the manual view.
    PumpFor(300);
    EXPECT_FALSE(manual.IsRunning());
    automatic.OnCommand(ID_CHANNEL_STOP);
    PumpFor(300);
    EXPECT_FALSE(automatic.IsRunning());
}

TEST_F(KorvaneViewTest, AutoStartOnADeviceThatDoesNotOpenShowsOneMessage)
{
    // Device 9 does not open, so the automatic start fails once and must not retry.
    CKorvaneView& view = OpenView(9, 0, TRUE);
    ASSERT_TRUE(PumpUntil([&] { return !global->boxes.empty(); }));
    PumpFor(300);  // no second start, no second box
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"2:启动设备失败。"}));
    // After the failed automatic start the view is idle, so start can be chosen again.
    EXPECT_TRUE(view.QueryCommandState(ID_CHANNEL_START).m_bEnabled);
}

TEST_F(KorvaneViewTest, HidingTransmittedFramesSwitchesEveryListToItsReceivedFrames)
{
    CKorvaneView& a = OpenView(0, 0);
    CKorvaneView& b = OpenView(0, 1);
    // Frames 1 and 3 have sendType 0xFF, marking received frames; frame 2 with sendType 0 counts
    // as sent.
    _TM_OBJ stored[3] = {};
    for (int i = 0; i < 3; ++i) {
        stored[i].frame.id = static_cast<uint32_t>(i + 1);
        stored[i].frame.sendType = i == 1 ? 0 : 0xFF;
    }
    // Only m_allFrames is filled, yet after hiding, the received list holds frames 1 and 3.
    a.m_allFrames.Append(stored, 3);

    a.OnCommand(ID_CHANNEL_HIDE_SENT);
    // m_bShowSent is one setting for all views, so hiding in a switches b's list too.
    EXPECT_EQ(global->m_bShowSent.load(), 0);
    EXPECT_EQ(a.m_list.m_pBuffer, &a.m_receivedFrames);
    EXPECT_EQ(b.m_list.m_pBuffer, &b.m_receivedFrames);
    EXPECT_EQ(a.m_list.OnGetDispInfo(0, 3), "0x00000001");
    EXPECT_EQ(a.m_list.OnGetDispInfo(1, 3), "0x00000003");
    EXPECT_EQ(a.m_list.OnGetDispInfo(2, 3), "");
    // Hide sent is now checked and show sent unchecked.
    EXPECT_EQ(CommandStates(a), "E0 -0 -0 E1 E0 E0 E1 ");

    // Showing sent frames from b switches a back as well, through the shared setting.
    b.OnCommand(ID_CHANNEL_SHOW_SENT);
    EXPECT_EQ(a.m_list.m_pBuffer, &a.m_allFrames);
    // Row 1 is frame 2, whose sendType 0 shows as sent.
    EXPECT_EQ(a.m_list.OnGetDispInfo(1, 1), "发送");
}

TEST_F(KorvaneViewTest, RawAndActualTimeAreSharedSettings)
{
    CKorvaneView& view = OpenView(0, 0);
    view.OnCommand(ID_CHANNEL_RAW_TIME);
    EXPECT_EQ(global->ShowOriginalTime, 1);
    // Raw time is checked and actual time unchecked, read from the shared ShowOriginalTime.
    EXPECT_EQ(CommandStates(view), "E0 -0 -0 E0 E1 E1 E0 ");
    OpenView(0, 1);  // a new window switches every window to the actual time
    EXPECT_EQ(global->ShowOriginalTime, 0);
    // The earlier view's checks follow the shared setting without any message sent to it.
    EXPECT_EQ(CommandStates(view), "E0 -0 -0 E0 E1 E0 E1 ");
}

TEST_F(KorvaneViewTest, ADisplayCountChangeResizesBothRingsAndTheList)
{
    CKorvaneView& view = OpenView(0, 0);
    _TM_OBJ stored[2] = {};
    view.m_allFrames.Append(stored, 2);
    const struct {
        int showBuffer;
        int rows;
    } cases[] = {{1, 1}, {2500000, 2500000}, {0, 1}, {-5, 1}, {1000000000, 2500000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.showBuffer);
        global->ShowBuffer = c.showBuffer;
        // A resize rebuilds the rings, so the stored frames are dropped and the count is 0.
        view.SendMessage(WM_BUFFER_SIZE_CHANGED, 0, 0);
        EXPECT_EQ(view.m_list.GetItemCount(), c.rows);
        EXPECT_EQ(view.m_allFrames.GetCount(), 0);
        view.m_allFrames.Append(stored, 2);
        // A ring of one row keeps only one of the two appended frames: min(2, 1) is 1.
        EXPECT_EQ(view.m_allFrames.GetCount(), std::min(2, c.rows));
    }
}

TEST_F(KorvaneViewTest, ALanguageSwitchRelabelsTheColumnsAndRefreshesTheCellTexts)
{
    CKorvaneView& view = OpenView(0, 0);
    _TM_OBJ stored{};
    stored.frame.sendType = 0xFF;
    view.m_allFrames.Append(&stored, 1);
    EXPECT_EQ(view.m_list.OnGetDispInfo(0, 1), "接收");

    // The strings change in place, but the cell keeps the text loaded for the current language.
    kit::SetModuleString(61489, "Index");
    kit::SetModuleString(61500, "Rx");
    EXPECT_EQ(view.m_list.OnGetDispInfo(0, 1), "接收");  // loaded once per language
    // A new language selection makes the next cell text load the strings again, giving "Rx".
    global->m_nLanguageSel += 1;
    EXPECT_EQ(view.m_list.OnGetDispInfo(0, 1), "Rx");
    // Column titles do not follow the language by themselves; only RelabelColumns sets them again.
    EXPECT_EQ(view.m_list.GetColumnTitle(0), "序号");
    view.RelabelColumns();
    EXPECT_EQ(view.m_list.GetColumnTitle(0), "Index");
}

TEST_F(KorvaneViewTest, ClearEmptiesTheListAndTheCounters)
{
    CKorvaneView& view = OpenView(0, 0);
    _TM_OBJ stored[1] = {};
    view.m_allFrames.Append(stored, 1);
    // rxCount belongs to the channel of the view just opened, the last in m_channels.
    global->m_channels.back()->rxCount = 7;
    // Clear empties the list's ring and zeroes the channel's receive counter.
    view.OnCommand(ID_CHANNEL_CLEAR);
    EXPECT_EQ(view.m_list.OnGetDispInfo(0, 0), "");
    EXPECT_EQ(global->m_channels.back()->rxCount.load(), 0u);
}

TEST_F(KorvaneViewTest, SendMessagesOfTheWorker)
{
    CKorvaneView& view = OpenView(0, 0);
    // A send failure shows a level-2 box even while the channel is stopped.
    view.SendMessage(WM_SEND_FAILED, 0, 0);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"2:发送失败。"}));

    view.OnCommand(ID_CHANNEL_START);
    view.OnCommand(ID_CHANNEL_STOP);
    view.SendMessage(WM_SEND_FINISHED, 0, 0);  // stopped: nothing forwarded
    PumpFor(50);
    EXPECT_EQ(CountOf(frame.sendDialogs[0], WM_SEND_FINISHED), 0);

    view.OnCommand(ID_CHANNEL_START);
    // While running, a finished send is forwarded to both send dialogs through the event loop.
    view.SendMessage(WM_SEND_FINISHED, 0, 0);
    // The test waits for the second dialog, then expects the first to have one too.
    ASSERT_TRUE(PumpUntil([&] { return CountOf(frame.sendDialogs[1], WM_SEND_FINISHED) == 1; }));
    EXPECT_EQ(CountOf(frame.sendDialogs[0], WM_SEND_FINISHED), 1);
    view.OnCommand(ID_CHANNEL_STOP);
}

TEST_F(KorvaneViewTest, CloseStopsTheChannelAndClosesTheFrame)
{
    CKorvaneView& view = OpenView(0, 0);
    view.OnCommand(ID_CHANNEL_START);
    // Closing stops the channel and releases the device before the frame window is asked to close.
    view.OnCommand(ID_CHANNEL_CLOSE);
    EXPECT_FALSE(view.IsRunning());
    EXPECT_EQ(global->OpenCount(kDevType, 0), 0);
    // WM_CLOSE reaches the frame only through the event loop, so the test pumps for it.
    ASSERT_TRUE(PumpUntil([&] { return CountOf(frame.window, WM_CLOSE) == 1; }));
}

TEST_F(KorvaneViewTest, DestroyingARunningViewStopsItsChannel)
{
    CKorvaneView& view = OpenView(0, 0);
    view.OnCommand(ID_CHANNEL_START);
    // Destroying a running view stops its channel, and its worker has exited by the time
    // DestroyWindow returns.
    view.DestroyWindow();
    EXPECT_FALSE(view.IsRunning());
    EXPECT_TRUE(view.HasExited());
    EXPECT_EQ(global->OpenCount(kDevType, 0), 0);
}

TEST_F(KorvaneViewTest, DeviceInformationOfTheVirtualDevice)
{
    CKorvaneView& view = OpenView(0, 0);
    view.OnCommand(ID_CHANNEL_START);
    // The channel is started first, so the device is open when its information is asked for.
    view.OnCommand(ID_CHANNEL_DEVICE_INFO);
    view.OnCommand(ID_CHANNEL_STOP);
    ASSERT_EQ(global->boxes.size(), 1u);
    const std::string& text = global->boxes[0].text;
    EXPECT_EQ(global->boxes[0].level, 0);
    // rfind(text, 0) returning 0 means the box text starts with the header.
    EXPECT_EQ(text.rfind("设备详细信息: \n硬件版本: V", 0), 0u) << text;
    // Eight newlines split the header from the lines of information.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
    EXPECT_NE(text.find("\nCAN路数: "), std::string::npos);
}

TEST_F(KorvaneViewTest, SavingWritesTheDisplayedRingOrReportsTheFailure)
{
    CKorvaneView& view = OpenView(0, 0);
    _TM_OBJ stored{};
    stored.frame.id = 0x123;
    stored.frame.sendType = 0xFF;
    view.m_allFrames.Append(&stored, 1);
    // The first save targets a file in the fixture's temporary folder, so it succeeds without a
    // box.
    view.SaveFramesTo(dir.file("saved.csv"));
    EXPECT_TRUE(global->boxes.empty());
    EXPECT_GT(std::filesystem::file_size(dir.file("saved.csv")), 0u);

    // The folder does not exist, so creating the file fails with one box and no line about a kept
    // file.
    view.SaveFramesTo(dir.file("missing/saved.txt"));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"2:创建文件失败。"}));
}

// What is under the name as the save starts.
enum class UnderTheName { Nothing, EarlierSaveOnAFullDisk, PipeWhoseReaderLeaves };

// label names the test instance, name is the file to save, under is what already lies there, and
// box is the one box expected.
struct SaveFailureCase {
    const char* label;
    std::string name;
    UnderTheName under;
    const char* box;
};

// Lets the test framework print a case by its label instead of its long name bytes.
void PrintTo(const SaveFailureCase& c, std::ostream* os)
{
    *os << c.label;
}

class FrameSaveFailure : public testsupport::ViewFixture, public testing::WithParamInterface<SaveFailureCase> {};

// As written, a name over the system's limit took every row under its shortened temporary name
// and failed only as it was put in place, with the same box and the same empty folder afterwards:
// the rows of such names check that nothing was created in the folder during the save (the full
// disk's save writes a temporary file of its own). And every failure said that the file of the
// name was kept, even where there was none. A pipe whose reader left part-way killed the program
// with SIGPIPE.
TEST_P(FrameSaveFailure, SaysThatTheFileOfTheNameIsKeptOnlyWhereThereWasOne)
{
    const SaveFailureCase& c = GetParam();
    CKorvaneView& view = OpenView(0, 0);
    std::vector<_TM_OBJ> stored(200);  // about 10 KB saved, more than the pipe holds
    for (_TM_OBJ& frame : stored) frame.frame.sendType = 0xFF;
    view.m_allFrames.Append(stored.data(), static_cast<int>(stored.size()));
    // Beside the program folder, which holds files of its own.
    const testsupport::TempDir saves;
    const std::string path = saves.file(c.name);
    // The earlier content "earlier" must survive the failed save unchanged.
    if (c.under == UnderTheName::EarlierSaveOnAFullDisk) saves.write(c.name, "earlier");
    std::optional<testsupport::PipeReader> reader;
    if (c.under == UnderTheName::PipeWhoseReaderLeaves) {
        // A FIFO under the name: the reader opens it and leaves once the pipe is full, so the
        // write fails part-way.
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        reader.emplace(path);
        reader->LeaveWhenFull();
        korvane::IgnoreBrokenPipes();  // as the program's start does
    }
    // FolderWatch notes the names created in the folder during the save.
    testsupport::FolderWatch watch(saves.path());
    {
        std::optional<testsupport::FileSizeLimit> fullDisk;
        // The limit holds only while fullDisk lives, and the inner scope ends it before the
        // checks.
        if (c.under == UnderTheName::EarlierSaveOnAFullDisk) fullDisk.emplace(4);
        view.SaveFramesTo(path);
    }
    if (c.under != UnderTheName::EarlierSaveOnAFullDisk) EXPECT_EQ(watch.created(), std::vector<std::string>{});
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(saves.path()))
        names.push_back(entry.path().filename());
    // Afterwards the folder is empty for a fresh name and otherwise holds just the earlier file or
    // the FIFO.
    EXPECT_EQ(names, c.under == UnderTheName::Nothing ? std::vector<std::string>{} : std::vector<std::string>{c.name});
    if (c.under == UnderTheName::EarlierSaveOnAFullDisk) EXPECT_EQ(testsupport::TempDir::read(path), "earlier");
    if (c.under == UnderTheName::PipeWhoseReaderLeaves) EXPECT_TRUE(std::filesystem::is_fifo(path));
}

// The first name is 252 + 4 = 256 bytes, and the second 99 × 3 + 4 = 301 bytes, since each "错"
// takes three bytes in UTF-8. Only cases with something already under the name add the line saying
// it is kept.
INSTANTIATE_TEST_SUITE_P(
    Names, FrameSaveFailure,
    testing::Values(SaveFailureCase{"name_of_256_bytes", std::string(252, 'f') + ".csv", UnderTheName::Nothing,
                                    "2:创建文件失败。"},
                    SaveFailureCase{"name_of_301_bytes_in_wide_characters", testsupport::Repeat("错", 99) + ".txt",
                                    UnderTheName::Nothing, "2:创建文件失败。"},
                    SaveFailureCase{"earlier_save_on_a_full_disk", "saved.csv", UnderTheName::EarlierSaveOnAFullDisk,
                                    "2:创建文件失败。\n已有的同名文件保持不变。"},
                    SaveFailureCase{"pipe_whose_reader_leaves_part_way", "saved.csv",
                                    UnderTheName::PipeWhoseReaderLeaves, "2:创建文件失败。\n已有的同名文件保持不变。"}),
    [](const auto& info) { return info.param.label; });

// As written, a name of 241 to 255 bytes, such as 81 Chinese characters and ".csv", could never
// be saved: its temporary name passed the system's limit on a name.
TEST_F(KorvaneViewTest, ALongNameIsSavedNewAndOverAnEarlierSave)
{
    CKorvaneView& view = OpenView(0, 0);
    _TM_OBJ stored{};
    stored.frame.sendType = 0xFF;
    view.m_allFrames.Append(&stored, 1);
    // 81 × 3 + 4 = 247 bytes, under the system's limit on a name.
    const std::string name = testsupport::Repeat("错", 81) + ".csv";
    const std::string path = dir.file(name);
    view.SaveFramesTo(path);
    EXPECT_TRUE(global->boxes.empty());
    const std::string saved = testsupport::TempDir::read(path);
    EXPECT_FALSE(saved.empty());

    // Saving over an earlier file must give exactly the bytes of the first save.
    dir.write(name, "earlier");
    view.SaveFramesTo(path);
    EXPECT_TRUE(global->boxes.empty());
    EXPECT_EQ(testsupport::TempDir::read(path), saved);
}

// The first line of a saved file.
std::string FirstLine(const std::string& path)
{
    // Binary mode keeps any "\r" in the line instead of translating it.
    std::ifstream file(path, std::ios::binary);
    std::string line;
    std::getline(file, line);
    return line;
}

// A name typed without an extension is saved in the format of the filter chosen; saving it again
// asks before overwriting, in Chinese in the Chinese program, caption included.
TEST_F(KorvaneViewTest, SaveCommandWritesTheChosenFiltersFormatAndAsksInTheProgramsLanguage)
{
    CKorvaneView& view = OpenView(0, 0);
    // The guard switches back to English when the test ends, even after a failed assertion.
    korvane::InstallQtTranslations("zh_CN.UTF-8");
    const auto english = qScopeGuard([] { korvane::InstallQtTranslations("en_US.UTF-8"); });
    const std::string name = dir.file("frames");
    using Reply = testsupport::ModalAnswers::Reply;
    {
        // A reply gives the typed name, the button and the filter index; filter 0 adds ".csv" to a
        // name without an extension.
        const testsupport::ModalAnswers answers({Reply{name, QMessageBox::Ok, 0}});
        view.OnCommand(ID_CHANNEL_SAVE);
    }
    const std::string csvTitles = FirstLine(name + ".csv");
    // Seven commas mean eight titles, one per list column.
    EXPECT_EQ(std::count(csvTitles.begin(), csvTitles.end(), ','), 7) << "a CSV title line";
    {
        // Filter 1 saves as ".txt", whose title line has no commas.
        const testsupport::ModalAnswers answers({Reply{name, QMessageBox::Ok, 1}});
        view.OnCommand(ID_CHANNEL_SAVE);
    }
    EXPECT_EQ(FirstLine(name + ".txt").find(','), std::string::npos) << "a text title line";

    // frames.csv now exists, so the second reply answers the overwrite question with Yes.
    const testsupport::ModalAnswers answers({Reply{name, QMessageBox::Ok, 0}, Reply{"", QMessageBox::Yes}});
    view.OnCommand(ID_CHANNEL_SAVE);
    ASSERT_EQ(answers.seen().size(), 2u);
    // The question shows the file name without its folder, in Chinese.
    EXPECT_EQ(answers.seen()[1].text, "frames.csv 已存在。\n您想要替换它吗？");
    EXPECT_EQ(answers.seen()[1].title, "另存为");
}

// Go-to deselects every row, then selects the row asked for: past the last row none stays
// selected. A negative number does nothing.
TEST_F(KorvaneViewTest, GoingToARowSelectsItAloneAndPastTheRowsSelectsNone)
{
    CKorvaneView& view = OpenView(0, 0);
    // The list's widget is read as a QAbstractItemView to inspect its selection model.
    auto* list = static_cast<QAbstractItemView*>(view.m_list.GetWidget());
    const auto selected = [list] {
        std::vector<int> rows;
        for (const QModelIndex& index : list->selectionModel()->selectedRows()) rows.push_back(index.row());
        return rows;
    };
    view.ShowRow(5);
    // Going to 7 deselects 5 first, so only 7 stays selected.
    view.ShowRow(7);
    EXPECT_EQ(selected(), std::vector<int>{7});
    // A negative row does nothing, so 7 stays selected.
    view.ShowRow(-1);
    EXPECT_EQ(selected(), std::vector<int>{7});
    // GetItemCount is one past the last row: everything is deselected and nothing new is selected.
    view.ShowRow(view.m_list.GetItemCount());
    EXPECT_EQ(selected(), std::vector<int>{});
}

// Runs a modal dialog with steps done once it shows, then ends it through OK or Cancel.
template <typename Dialog>
INT_PTR RunDialog(Dialog& dialog, const std::function<void()>& steps, bool ok = true)
{
    // The zero-delay timer fires once DoModal's loop runs; the lambda captures by reference, which
    // holds because DoModal blocks until it ends.
    QTimer::singleShot(0, [&] {
        steps();
        if (ok)
            dialog.OnOK();
        else
            dialog.OnCancel();
    });
    // Gives IDOK or the cancel result, depending on which end the steps took.
    return dialog.DoModal();
}

void ClickArrow(CDlgGoto& dialog, Qt::ArrowType arrowType)
{
    // Clicks every button of that arrow type inside the arrows control.
    for (QToolButton* arrow : dialog.GetDlgItem(IDC_GOTO_ARROWS)->findChildren<QToolButton*>())
        if (arrow->arrowType() == arrowType) arrow->click();
}

TEST_F(KorvaneViewTest, GoToDialogCountsWithItsArrows)
{
    CDlgGoto upThree;
    std::string shown;
    EXPECT_EQ(RunDialog(upThree, [&] {
                  // The up arrow adds one per press: three presses from 0 show "3", and OK stores
                  // 3 in m_nRow.
                  for (int i = 0; i < 3; ++i) ClickArrow(upThree, Qt::UpArrow);
                  shown = upThree.GetDlgItemText(IDC_GOTO_ROW);
              }),
              IDOK);
    EXPECT_EQ(shown, "3");
    EXPECT_EQ(upThree.m_nRow, 3);

    CDlgGoto downAtZero;
    RunDialog(downAtZero, [&] {
        // The down arrow stops at 0 instead of going negative.
        ClickArrow(downAtZero, Qt::DownArrow);
        shown = downAtZero.GetDlgItemText(IDC_GOTO_ROW);
    });
    EXPECT_EQ(shown, "0");

    CDlgGoto typed;  // the arrows count from m_nRow, not from a typed number
    RunDialog(typed, [&] {
        typed.SetDlgItemText(IDC_GOTO_ROW, "40");
        ClickArrow(typed, Qt::UpArrow);
        shown = typed.GetDlgItemText(IDC_GOTO_ROW);
        // A typed negative number is stored as it is when OK is pressed, giving -12.
        typed.SetDlgItemText(IDC_GOTO_ROW, "-12");
    });
    EXPECT_EQ(shown, "1");
    EXPECT_EQ(typed.m_nRow, -12);
}

TEST_F(KorvaneViewTest, DisplayCountDialogClampsWhatIsTyped)
{
    const struct {
        const char* typed;
        int showBuffer;
    } cases[] = {{"3000000", 2500000}, {"0", 1}, {"-4", 1}, {"abc", 1}, {"12345", 12345}, {"2500000", 2500000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        global->ShowBuffer = 3000;
        // The dialog edits global->ShowBuffer, and only when it ends with OK.
        CDlgSetBuffer dialog(*global);
        std::string opened;
        EXPECT_EQ(RunDialog(dialog, [&] {
                      opened = dialog.GetDlgItemText(IDC_BUFFER_COUNT);
                      dialog.SetDlgItemText(IDC_BUFFER_COUNT, c.typed);
                  }),
                  IDOK);
        // The dialog opens with the current count.
        EXPECT_EQ(opened, "3000");
        EXPECT_EQ(global->ShowBuffer, c.showBuffer);
    }
    global->ShowBuffer = 3000;
    CDlgSetBuffer cancelled(*global);
    // Cancel leaves the count at 3000 although "7" was typed.
    RunDialog(cancelled, [&] { cancelled.SetDlgItemText(IDC_BUFFER_COUNT, "7"); }, false);
    EXPECT_EQ(global->ShowBuffer, 3000);
}

// A device plug-in bound by hand: it records the calls it gets and opens as told.
struct FakePlugin {
    // A nonzero result reports a successful open; a test sets 0 to make the open fail.
    static inline int32_t openResult = 1;
    // Every call is appended in order, so a test can compare the whole sequence.
    static inline std::vector<std::string> calls;
    // The state the plug-in channel points at; tests put the baud value here before starting.
    static inline PluginChannelState state{};

    static int32_t Open(PluginChannel* channel)
    {
        // Records the channel's canIndex, so a test can see which channel was opened.
        calls.push_back("open " + std::to_string(channel->canIndex));
        return openResult;
    }
    static int32_t Close(PluginChannel*)
    {
        calls.emplace_back("close");
        return 1;
    }
    static int32_t Delete(PluginChannel*)
    {
        calls.emplace_back("delete");
        return 1;
    }
    static int32_t DevInfo(PluginChannel*)
    {
        calls.emplace_back("devinfo");
        return 1;
    }
};

class PluginViewTest : public testsupport::ViewFixture {
protected:
    PluginViewTest()
    {
        static int moduleStandIn;
        device.module = &moduleStandIn;
        device.PLUGIN_OpenChannel = &FakePlugin::Open;
        device.PLUGIN_CloseChannel = &FakePlugin::Close;
        device.PLUGIN_DeleteChannel = &FakePlugin::Delete;
        device.PLUGIN_DevInfo = &FakePlugin::DevInfo;
        // The static members outlive each test, so each fixture resets them.
        FakePlugin::calls.clear();
        FakePlugin::openResult = 1;
        FakePlugin::state = PluginChannelState{};
    }

    CKorvaneView& OpenPluginView(int canIndex)
    {
        CKorvaneView& view = OpenView(0, canIndex);
        // The state pointer is set right after opening and before any start, so the start reads
        // FakePlugin::state.
        global->m_channels.back()->channel.state = &FakePlugin::state;
        return view;
    }
};

TEST_F(PluginViewTest, APluginChannelStartsStopsAndIsDeletedThroughThePlugin)
{
    // The view derives m_bitRate 125000 from this stored value.
    FakePlugin::state.baud = 0x1C0011;
    CKorvaneView& view = OpenPluginView(2);
    view.OnCommand(ID_CHANNEL_START);
    EXPECT_TRUE(view.IsRunning());
    EXPECT_EQ(view.m_bitRate, 125000);
    view.OnCommand(ID_CHANNEL_DEVICE_INFO);
    view.OnCommand(ID_CHANNEL_STOP);
    view.DestroyWindow();
    // Open comes on start with canIndex 2, devinfo on the information command, close on stop and
    // delete when the window is destroyed.
    EXPECT_EQ(FakePlugin::calls, (std::vector<std::string>{"open 2", "devinfo", "close", "delete"}));
    // A plug-in channel leaves every device open count at zero.
    for (BYTE count : global->openCount) EXPECT_EQ(count, 0);
    EXPECT_TRUE(global->boxes.empty());
}

TEST_F(PluginViewTest, APluginThatDoesNotOpenGivesTheStartMessage)
{
    FakePlugin::openResult = 0;
    FakePlugin::state.baud = 500000;  // bit/s, as the MIRRAL-QX plug-in keeps it
    CKorvaneView& view = OpenPluginView(0);
    view.OnCommand(ID_CHANNEL_START);
    EXPECT_FALSE(view.IsRunning());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"2:启动设备失败。"}));
    FakePlugin::openResult = 1;
    view.OnCommand(ID_CHANNEL_START);
    // A baud value given in bit/s passes to m_bitRate unchanged.
    EXPECT_EQ(view.m_bitRate, 500000);
    view.OnCommand(ID_CHANNEL_STOP);
}

}  // namespace
