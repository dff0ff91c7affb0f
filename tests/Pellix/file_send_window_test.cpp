// The file-sender window replaying files onto the virtual bus, with its texts, its guards on
// what the user types, and its ways of ending a send and of closing.
#include "FileSendFixture.h"
#include "KeysOnControls.h"
#include "ToolWindowGoes.h"

#include <QFileDialog>
#include <QTest>

#include <gmock/gmock.h>

#include <filesystem>
#include <random>

using namespace pellixtest;

namespace {

using Texts = std::vector<std::string>;

// The fixed seed gives the same bytes on every run, so a failure repeats.
std::string RandomBytes(std::size_t count)
{
    std::mt19937 random(20);
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

// The frames a raw file gives: its bytes in order, 8 to a frame, with the identifier and format
// chosen in the window.
std::vector<CanFrame> RawFrames(const std::string& bytes, uint32_t id, bool extended)
{
    std::vector<CanFrame> frames;
    // The last frame takes whatever is left. 1000 bytes give 125 frames of 8; 1003 bytes would end
    // with a frame of 3.
    for (std::size_t at = 0; at < bytes.size(); at += 8) {
        const std::string piece = bytes.substr(at, 8);
        frames.push_back(DataFrame(id, extended, std::vector<uint8_t>(piece.begin(), piece.end())));
    }
    return frames;
}

using FileSendWindow = FileSendTest;

// Checks the window's first texts and states in the default language.
TEST_F(FileSendWindow, NewWindowShowsItsDefaults)
{
    EXPECT_EQ(window->GetWindowText(), "CAN[设备:0 通道:0]-文件发送");
    EXPECT_EQ(window->GetDlgItemAs<QComboBox>(IDC_FILE_KIND)->currentText().toStdString(), "Orbica数据文件(*.can)");
    EXPECT_EQ(window->GetDlgItemAs<QComboBox>(IDC_SEND_MODE)->currentIndex(), 0);
    EXPECT_EQ(window->GetDlgItemAs<QComboBox>(IDC_SEND_MODE)->count(), 4);
    EXPECT_EQ(window->GetDlgItemAs<QComboBox>(IDC_FRAME_TYPE)->currentText().toStdString(), "标准帧");
    EXPECT_FALSE(window->GetDlgItem(IDC_FRAME_TYPE)->isEnabled());
    EXPECT_FALSE(window->GetDlgItem(IDC_FRAME_ID)->isEnabled());
    EXPECT_TRUE(window->GetDlgItem(IDC_SEND_MODE)->isEnabled());
    EXPECT_EQ(Text(IDC_FRAME_ID), "1");
    EXPECT_EQ(Text(IDC_FRAMES_PER_SEND), "10");
    EXPECT_EQ(Text(IDC_PAUSE), "1");
    EXPECT_EQ(Text(IDC_SEND), "发送");
    EXPECT_FALSE(Shown(IDC_PROGRESS));
    EXPECT_FALSE(Shown(IDC_PROGRESS_LABEL));

    // Choosing the raw kind enables the identifier and format, which only raw files use.
    Choose(window, IDC_FILE_KIND, CommonFile);
    EXPECT_TRUE(window->GetDlgItem(IDC_FRAME_TYPE)->isEnabled());
    EXPECT_TRUE(window->GetDlgItem(IDC_FRAME_ID)->isEnabled());
}

// 1000 bytes at 8 per frame give 125 frames. Each is an extended frame whose identifier 0x1ABCDEF0
// is taken from the hex text.
TEST_F(FileSendWindow, RawFileArrivesInFramesOfEightBytesWithTheChosenIdentifier)
{
    const std::string bytes = RandomBytes(1000);
    Choose(window, IDC_FILE_KIND, CommonFile);
    Type(window, IDC_FRAME_ID, "1ABCDEF0");
    // Item 1 of the frame-type list picks extended frames, as the check through RawFrames(...,
    // true) expects.
    Choose(window, IDC_FRAME_TYPE, 1);
    StartSend(File("raw.bin", bytes), CommonFile);
    // While a send runs, the send button reads as cancel.
    EXPECT_EQ(Text(IDC_SEND), "取消");
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(boxes.TakeTexts(), Texts{"发送完成"});
    const std::vector<CanFrame> received = Receive(125);
    EXPECT_EQ(received.size(), 125u);
    ExpectSameOnTheWire(received, RawFrames(bytes, 0x1ABCDEF0, true));
    // Nothing beyond the 125 frames reaches the receiver.
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(Text(IDC_SEND), "发送");
    EXPECT_FALSE(Shown(IDC_PROGRESS));
}

TEST_F(FileSendWindow, CanFileArrivesAsItsWholeRecordsWithoutTheSurplusBytes)
{
    // 37 records follow the header and 11 filler bytes. Only the 37 whole records arrive, so the
    // filler is skipped and never read as a record.
    StartSend(File("data.can", OrbicaFile(37, 11)), OrbicaCanFile);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(boxes.TakeTexts(), Texts{"发送完成"});
    std::vector<CanFrame> records;
    for (uint32_t i = 0; i < 37; ++i) records.push_back(OrbicaRecord(i));
    // SameOnTheWire ignores timestamp and send type, so each record's stored send type of 0xFF
    // does not matter here.
    ExpectSameOnTheWire(Receive(37), records);
}

// whileTyping lists the box texts that typing alone brings up.
struct FrameCountCase {
    const char* name;
    const char* typed;
    const char* shown;  // the edit once typed
    Texts whileTyping;
};

void PrintTo(const FrameCountCase& c, std::ostream* os) { *os << c.name; }

class FramesPerSend : public FileSendTest, public testing::WithParamInterface<FrameCountCase> {};

// Whatever is typed, the send takes 1 to 100 frames a batch and delivers the whole file.
TEST_P(FramesPerSend, AreHeldToOneToAHundred)
{
    const FrameCountCase& c = GetParam();
    const std::string bytes = RandomBytes(1000);
    Choose(window, IDC_FILE_KIND, CommonFile);
    Type(window, IDC_FRAMES_PER_SEND, c.typed);
    // Pumping lets the edit react to the typed text, and any box appear, before the checks.
    testsupport::Pump();
    EXPECT_EQ(boxes.TakeTexts(), c.whileTyping);
    // Only values above 100 are rewritten, to 100. Zero, negative, non-numeric and empty text stay
    // as typed, and the whole file is still sent.
    EXPECT_EQ(Text(IDC_FRAMES_PER_SEND), c.shown);

    Type(window, IDC_FILE_PATH, File("raw.bin", bytes));
    Type(window, IDC_PAUSE, "0");
    Click(window, IDC_SEND);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(boxes.TakeTexts(), Texts{"发送完成"});
    ExpectSameOnTheWire(Receive(125), RawFrames(bytes, 1, false));
}

// 9999999999 does not fit in 32 unsigned bits, yet it is clamped to 100 just like 150.
INSTANTIATE_TEST_SUITE_P(
    Typed, FramesPerSend,
    testing::Values(FrameCountCase{"zero", "0", "0", {}}, FrameCountCase{"negative", "-5", "-5", {}},
                    FrameCountCase{"not_a_number", "abc", "abc", {}}, FrameCountCase{"empty", "", "", {}},
                    FrameCountCase{"hundred", "100", "100", {}},
                    FrameCountCase{"hundred_fifty", "150", "100", {"最多100帧"}},
                    FrameCountCase{"pasted_ten_digits", "9999999999", "100", {"最多100帧"}}),
    [](const auto& info) { return info.param.name; });

// The pause is cut short: the send ends as soon as the batch in progress has.
TEST_F(FileSendWindow, CancelStopsTheSendAfterItsBatchWithoutAMessage)
{
    // 8000 bytes make 1000 frames. With the endless pause the send stays after its first batch of
    // 10.
    StartSend(File("raw.bin", RandomBytes(8000)), CommonFile, "10", kEndlessPause);
    ASSERT_EQ(Receive(10).size(), 10u);
    // Pumping lets the window handle the first batch's progress before it is checked.
    testsupport::PumpUntil([&] { return ProgressPosition() == 300; });
    EXPECT_EQ(ProgressPosition(), 300) << "80 of 8000 bytes";
    EXPECT_TRUE(Shown(IDC_PROGRESS));
    EXPECT_TRUE(Shown(IDC_PROGRESS_LABEL));

    // A click while sending cancels, and IsSending turns false at once, before any pumping.
    Click(window, IDC_SEND);
    EXPECT_FALSE(window->IsSending());
    testsupport::Pump();
    // A cancelled send brings up no box.
    EXPECT_TRUE(boxes.TakeTexts().empty());
    EXPECT_EQ(Text(IDC_SEND), "发送");
    EXPECT_FALSE(Shown(IDC_PROGRESS));
    // No frame beyond the first batch reaches the receiver.
    EXPECT_TRUE(Received().empty());
}

// close is one way of closing the window mid-send, given the app, the host handle and the window.
struct CloseCase {
    const char* name;
    void (*close)(CPellixApp& app, HWND host, CDlgFileSend* window);
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ClosingMidSend : public FileSendTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingMidSend, PostsOneCloseMessageAndEndsTheSend)
{
    // 500 records with the endless pause keep the send alive after its first 10 frames, until the
    // window closes.
    StartSend(File("data.can", OrbicaFile(500)), OrbicaCanFile, "10", kEndlessPause);
    ASSERT_EQ(Receive(10).size(), 10u);
    GetParam().close(app, host.GetSafeHwnd(), window);
    // Once the window is closed it is no longer found for its host.
    EXPECT_EQ(app.FindWindow(host.GetSafeHwnd()), nullptr);
    app.CloseWindow(host.GetSafeHwnd());  // a second close of the same host does nothing
    testsupport::Pump();
    // The host gets exactly one WM_SENDFILE_CLOSED, even though CloseWindow was called a second
    // time.
    EXPECT_EQ(Count(WM_SENDFILE_CLOSED), 1);
    EXPECT_TRUE(boxes.TakeTexts().empty());
    EXPECT_TRUE(Received().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClosingMidSend,
    testing::Values(CloseCase{"close_box", [](CPellixApp&, HWND, CDlgFileSend* w) { w->GetWidget()->close(); }},
                    CloseCase{"escape",
                              [](CPellixApp&, HWND, CDlgFileSend* w) {
                                  // Escape on the path edit closes the window just as the close
                                  // box does.
                                  QTest::keyClick(w->GetDlgItem(IDC_FILE_PATH), Qt::Key_Escape);
                              }},
                    CloseCase{"host_closes", [](CPellixApp& a, HWND h, CDlgFileSend*) { a.CloseWindow(h); }}),
    [](const auto& info) { return info.param.name; });

// Browsing offers the files of the chosen kind; the path chosen lands in the path edit, a
// cancelled dialog leaves it as it was.
TEST_F(FileSendWindow, BrowseOffersTheKindsFilesAndTakesThePathChosen)
{
    // A title-only text save is enough here, since the dialog only has to pick it.
    const std::string save = File("frames.txt", TextSave(""));
    Choose(window, IDC_FILE_KIND, FrameTextFile);
    QStringList offered;
    // answer sets up the next modal dialog. It records the name filters, then either rejects the
    // dialog or chooses save.
    auto answer = [&](bool accept) {
        boxes.OnNextDialog([&, accept](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            offered = dialog->nameFilters();
            if (!accept) return dialog->reject();
            testsupport::ChooseFile(*dialog, save);
        });
    };
    answer(true);
    Click(window, IDC_BROWSE);
    // The chosen path lands in the edit unchanged.
    EXPECT_EQ(Text(IDC_FILE_PATH), save);
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].contains("*.txt")) << offered[0].toStdString();

    // Switching to the .can kind changes the offered filter, and the cancelled dialog keeps the
    // earlier path.
    Choose(window, IDC_FILE_KIND, OrbicaCanFile);
    answer(false);
    Click(window, IDC_BROWSE);
    EXPECT_EQ(Text(IDC_FILE_PATH), save);
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].contains("*.can")) << offered[0].toStdString();
}

// Enter starts nothing and neither closes nor hides the window, whichever control has the focus.
TEST_F(FileSendWindow, EnterOnAnyControlStartsNothingAndLeavesTheWindowShown)
{
    // A valid file is typed in, so a Return that started a send would show up as frames.
    Type(window, IDC_FILE_PATH, File("data.can", OrbicaFile(5)));
    // Presses Return with each control focused, and reports which controls it pressed on and
    // whether the window went.
    const testsupport::KeyRound round = testsupport::PressOnEachControl(*window, Qt::Key_Return);
    // At least these controls must have received the Return.
    EXPECT_THAT(round.pressedOn, testing::IsSupersetOf({0u, IDC_FILE_KIND, IDC_SEND_MODE, IDC_FRAMES_PER_SEND,
                                                        IDC_PAUSE, IDC_FILE_PATH, IDC_BROWSE, IDC_SEND}));
    EXPECT_EQ(round.windowGoneAt, std::nullopt);
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(Count(WM_SENDFILE_CLOSED), 0);
    EXPECT_FALSE(window->IsSending());
    EXPECT_TRUE(boxes.TakeTexts().empty());
    EXPECT_TRUE(Received().empty());
}

// messages lists the box texts the refused file brings up; an empty list means it is refused
// silently.
struct RefusedCase {
    const char* name;
    FileKind kind;
    const char* fileName;  // nullptr: no such file; ending in "/": a folder
    std::string bytes;
    Texts messages;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedFile : public FileSendTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFile, SendsNothing)
{
    const RefusedCase& c = GetParam();
    // The default path is a file that is never written, for the case with no fileName.
    std::string path = dir.file("missing.can");
    // A name ending in '/' is created as a folder, which opening as a file must refuse.
    if (c.fileName && std::string_view(c.fileName).ends_with('/')) {
        path = dir.file(c.fileName);
        std::filesystem::create_directory(path);
    } else if (c.fileName) {
        path = File(c.fileName, c.bytes);
    }
    StartSend(path, c.kind);
    testsupport::Pump();
    // Even after pumping, no send is running.
    EXPECT_FALSE(window->IsSending());
    EXPECT_EQ(boxes.TakeTexts(), c.messages);
    EXPECT_EQ(Text(IDC_SEND), "发送");
    EXPECT_TRUE(Received().empty());
}

// Empty inputs are refused silently: the empty raw file, the header-only .can and the title-only
// text save. Missing files, folders, a bad or short header, and a text save without .txt each
// bring up one message.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFile,
    testing::Values(RefusedCase{"missing", OrbicaCanFile, nullptr, "", {"打开文件失败"}},
                    RefusedCase{"folder_as_raw_file", CommonFile, "folder.bin/", "", {"打开文件失败"}},
                    RefusedCase{"folder_as_text_save", FrameTextFile, "folder.txt/", "", {"打开文件失败"}},
                    RefusedCase{"empty_raw_file", CommonFile, "empty.bin", "", {}},
                    RefusedCase{"can_header_only", OrbicaCanFile, "empty.can", kOrbicaHeader, {}},
                    RefusedCase{"can_bad_header",
                                OrbicaCanFile,
                                "bad.can",
                                std::string("Quintra CAN Data!\0ab", 20) + OrbicaFile(3),
                                {"文件不合法"}},
                    RefusedCase{"can_short", OrbicaCanFile, "short.can", "Quintra", {"文件不合法"}},
                    RefusedCase{"text_save_without_txt",
                                FrameTextFile,
                                "frames.sav",
                                TextSave("0 t 1 数据帧 标准帧 1 01\r\n"),
                                {"文件类型不正确"}},
                    RefusedCase{"text_save_title_only", FrameTextFile, "frames.txt", TextSave(""), {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(FileSendWindow, BinaryFileChosenAsTextSaveEndsTheSend)
{
    // 50000 random bytes read as a text save must still end as done.
    StartSend(File("binary.txt", RandomBytes(50000)), FrameTextFile, "100", "0");
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(boxes.TakeTexts(), Texts{"发送完成"});
    // Frames are checked only for a valid length, since how many arrive depends on the random
    // bytes.
    for (const CanFrame& frame : Received()) EXPECT_LE(frame.dataLen, 8);
}

TEST_F(FileSendWindow, ChannelStoppedDuringTheSendEndsItAsFailed)
{
    // The 20 ms pause leaves time to stop the sender channel between batches.
    StartSend(File("raw.bin", RandomBytes(80000)), CommonFile, "10", "20");
    ASSERT_FALSE(Receive(10).empty());
    // Resetting the sender channel makes a later batch fail to transmit, which ends the send with
    // the failure message.
    VCI_ResetCAN(kDeviceType, kDeviceIndex, kSender);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(boxes.TakeTexts(), Texts{"发送失败"});
}

TEST_F(FileSendWindow, FileCutShortDuringTheSendEndsItAsFailed)
{
    const std::string path = File("raw.bin", RandomBytes(1024 * 1024));
    StartSend(path, CommonFile, "100", "20");
    ASSERT_FALSE(Receive(100).empty());
    // Truncating the file to 0 while most of 1 MiB is unsent makes the next read come up short,
    // which counts as a failure.
    std::filesystem::resize_file(path, 0);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(boxes.TakeTexts(), Texts{"发送失败"});
}

// A text-save line alone may hold more bytes than 32 bits count: the send comes to its end as
// done, every frame sent, however the line's bytes add up.
TEST_F(FileSendWindow, TextSaveWithALineOfFourGiBEndsTheSendAsDone)
{
    // One valid frame line after the title line.
    const std::string frames = TextSave("0 t 0x11 数据帧 标准帧 1 01\r\n");
    // A line of NULs without a line end fills the rest of the file.
    constexpr uint64_t kLongLine = uint64_t{1} << 32;
    // A memory-backed folder, so the sparse file costs no disk.
    const testsupport::TempDir memory(testsupport::MemoryFolder());
    const std::string path = SparseFile(memory, "long.txt", frames.size() + kLongLine, {{0, frames}});
    // Skips the test where the file system cannot hold the file.
    if (path.empty()) GTEST_SKIP() << "no sparse file of 4 GiB here";
    StartSend(path, FrameTextFile, "10", "0");
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(boxes.TakeTexts(), Texts{"发送完成"});
    // Only the one frame line is sent; the long NUL line yields no frame.
    ExpectSameOnTheWire(Received(), {DataFrame(0x11, false, {1})});
}

// The open file outlives its name: a file removed mid-send is still sent whole.
TEST_F(FileSendWindow, FileRemovedDuringTheSendIsSentWhole)
{
    // 400 records at 10 per batch with a 1 ms pause take long enough for the removal to land
    // mid-send.
    const std::string path = File("data.can", OrbicaFile(400));
    StartSend(path, OrbicaCanFile, "10", "1");
    std::vector<CanFrame> received = Receive(10);
    ASSERT_FALSE(received.empty());
    // Removing the name leaves the open file readable, so the rest keeps coming.
    std::filesystem::remove(path);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(boxes.TakeTexts(), Texts{"发送完成"});
    // Takes the rest of the 400 after the frames already received.
    const std::vector<CanFrame> rest = Receive(400 - received.size());
    received.insert(received.end(), rest.begin(), rest.end());
    EXPECT_EQ(received.size(), 400u);
}

// A switch to English mid-send relabels everything and keeps what was chosen and typed; the
// send goes on, and the next one sends what the settings say.
TEST_F(FileSendWindow, LanguageSwitchKeepsEverySettingAndTheSend)
{
    const std::string path = File("raw.bin", RandomBytes(800));
    // Send-mode item 2, which reads Send & Receive after the switch.
    Choose(window, IDC_SEND_MODE, 2);
    Choose(window, IDC_FILE_KIND, CommonFile);
    Choose(window, IDC_FRAME_TYPE, 1);
    Type(window, IDC_FRAME_ID, "123");
    StartSend(path, CommonFile, "20", kEndlessPause);
    std::vector<CanFrame> received = Receive(20);
    ASSERT_EQ(received.size(), 20u);

    // The switch happens mid-send, while the first batch of 20 waits out the endless pause.
    app.SetLanguage(LANG_ENGLISH);
    EXPECT_EQ(window->GetWindowText(), "CAN[Dev:0 Channel:0]-Pellix");
    EXPECT_EQ(Text(IDC_SEND), "Cancel");
    EXPECT_EQ(Text(IDC_FRAMES_PER_SEND_LABEL), "Num Of Frames:");
    EXPECT_EQ(Text(IDC_PARAMETER_GROUP), "Send Parameter");
    EXPECT_EQ(window->GetDlgItemAs<QComboBox>(IDC_FILE_KIND)->currentText().toStdString(), "Common File");
    EXPECT_EQ(window->GetDlgItemAs<QComboBox>(IDC_SEND_MODE)->currentText().toStdString(), "Send & Receive");
    EXPECT_EQ(window->GetDlgItemAs<QComboBox>(IDC_FRAME_TYPE)->currentText().toStdString(), "Extend");
    EXPECT_TRUE(window->GetDlgItem(IDC_FRAME_ID)->isEnabled());
    EXPECT_EQ(Text(IDC_FRAME_ID), "123");
    EXPECT_EQ(Text(IDC_FRAMES_PER_SEND), "20");
    EXPECT_EQ(Text(IDC_PAUSE), kEndlessPause);
    EXPECT_EQ(Text(IDC_FILE_PATH), path);
    EXPECT_TRUE(window->IsSending());
    EXPECT_TRUE(Shown(IDC_PROGRESS));

    // Cancels the first send. The next send, with pause 0, repeats the whole 800-byte file.
    Click(window, IDC_SEND);
    EXPECT_EQ(Text(IDC_SEND), "Send");
    Type(window, IDC_PAUSE, "0");
    Click(window, IDC_SEND);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(boxes.TakeTexts(), Texts{"Send File done"});
    const std::vector<CanFrame> more = Receive(100);
    received.insert(received.end(), more.begin(), more.end());
    // 20 frames from the cancelled first send plus 100 from the second (800 bytes / 8).
    ASSERT_EQ(received.size(), 120u);
    for (const CanFrame& frame : received) {
        EXPECT_EQ(frame.id, 0x123u);
        // Both sends use identifier 0x123 and the extended format chosen before the switch.
        EXPECT_EQ(frame.isExtended, 1);
    }
}

TEST_F(FileSendWindow, WindowOpenedAfterALanguageSwitchStartsInIt)
{
    app.SetLanguage(LANG_ENGLISH);
    testsupport::MessageProbe second;
    // Opens on channel 3 for a second host; its title shows that channel in English.
    CDlgFileSend* english = Open(second, 3);
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->GetWindowText(), "CAN[Dev:0 Channel:3]-Pellix");
    EXPECT_EQ(english->GetDlgItemText(IDC_SEND), "Send");
    EXPECT_EQ(english->GetDlgItemText(IDC_BROWSE), "Select...");
    english->Close();
}

TEST_F(FileSendWindow, MessagesFollowTheLanguage)
{
    app.SetLanguage(LANG_ENGLISH);
    StartSend(File("data.can", OrbicaFile(3)), OrbicaCanFile);
    ASSERT_TRUE(WaitUntilIdle());
    // The second send fails to open a file that was never written.
    StartSend(dir.file("missing.can"), OrbicaCanFile);
    Type(window, IDC_FRAMES_PER_SEND, "101");
    testsupport::Pump();
    // The three boxes come in the order of their causes: done, open failure, then the over-100
    // count.
    EXPECT_EQ(boxes.TakeTexts(), (Texts{"Send File done", "Open File Failed", "Max Number is 100"}));
    // Each of the three boxes has the caption Pellix.
    EXPECT_EQ(boxes.TakeCaptions(), Texts(3, "Pellix"));
}

// The outcome of a send that was cancelled reaches the window while the next send runs: it
// is dropped, and the next send goes on.
TEST_F(FileSendWindow, OutcomeOfAnEarlierSendNeverEndsTheNextOne)
{
    const std::string path = File("raw.bin", RandomBytes(8000));
    StartSend(path, CommonFile, "10", kEndlessPause);
    ASSERT_EQ(Receive(10).size(), 10u);
    // Injects a failure as if from the first send's thread, before the window has handled it.
    window->OnSendResult(false, 0);  // as the first send's thread reports a failure
    Click(window, IDC_SEND);         // cancel before the failure is handled
    Click(window, IDC_SEND);         // and send again
    ASSERT_TRUE(window->IsSending());
    EXPECT_EQ(Receive(10).size(), 10u);
    testsupport::Pump();
    // After pumping, the stale failure has been dropped: the second send still runs and no box
    // appeared.
    EXPECT_TRUE(window->IsSending());
    EXPECT_TRUE(boxes.TakeTexts().empty());
    // Cancels the second send, so the test does not end with a send running.
    Click(window, IDC_SEND);
}

TEST_F(FileSendWindow, TwoWindowsSendAtOnceAndClosingOneLeavesTheOther)
{
    // Channel 2 is started as a second sender on the same bus.
    StartChannel(kSecondSender);
    testsupport::MessageProbe secondHost;
    CDlgFileSend* second = Open(secondHost, kSecondSender);
    ASSERT_NE(second, nullptr);
    StartSend(File("a.can", OrbicaFile(100)), OrbicaCanFile, "10", kEndlessPause);
    StartSend(File("b.can", OrbicaFile(100)), OrbicaCanFile, "5", kEndlessPause, second);
    // 15 frames: a first batch of 10 from one window and 5 from the other.
    ASSERT_EQ(Receive(15).size(), 15u);

    // Closing the first window notifies only its own host and leaves the second window sending.
    window->Close();
    EXPECT_TRUE(second->IsSending());
    testsupport::Pump();
    EXPECT_EQ(Count(WM_SENDFILE_CLOSED), 1);
    EXPECT_EQ(secondHost.Count(WM_SENDFILE_CLOSED), 0);
    // Cancelling the second send ends it without a box.
    Click(second, IDC_SEND);
    EXPECT_FALSE(second->IsSending());
    EXPECT_TRUE(boxes.TakeTexts().empty());
}

TEST_F(FileSendWindow, OpeningNeedsALiveHostWithoutAWindow)
{
    // A second open for the same host, even on another channel, keeps the existing window.
    app.OpenWindow(host.GetSafeHwnd(), {kDeviceType, kDeviceIndex, 2});
    EXPECT_EQ(app.FindWindow(host.GetSafeHwnd()), window) << "one window per host";
    // A null host gets no window.
    app.OpenWindow(nullptr, {kDeviceType, kDeviceIndex, 0});
    EXPECT_EQ(app.FindWindow(nullptr), nullptr);
    HWND gone = nullptr;
    {
        // The probe is destroyed at the end of the block, so gone is the handle of a window that
        // no longer exists.
        testsupport::MessageProbe closed;
        gone = closed.GetSafeHwnd();
    }
    // Opening on the destroyed host's handle creates nothing.
    app.OpenWindow(gone, {kDeviceType, kDeviceIndex, 0});
    EXPECT_EQ(app.FindWindow(gone), nullptr);
    app.CloseWindow(gone);  // a host never opened: nothing happens
    // Neither the null nor the dead host affected the live host's window.
    EXPECT_EQ(app.FindWindow(host.GetSafeHwnd()), window);
}

// A box or file dialog of the window, brought up by what the user does.
enum class Box { Browse, TooManyFramesTyped, FileNotOpened, SendDone };

using BoxCase = testsupport::ToolBoxCase<Box>;

using BoxGoneCase = std::tuple<BoxCase, testsupport::ToolWindowGoes>;

class BoxWhoseWindowGoes : public FileSendTest, public testing::WithParamInterface<BoxGoneCase> {
protected:
    void BringUp(Box box)
    {
        // Each case brings up one box: Browse the file dialog, typing 101 the over-100 message, a
        // missing file the open failure, and a short send the done message.
        switch (box) {
        case Box::Browse: return Click(window, IDC_BROWSE);
        case Box::TooManyFramesTyped: return Type(window, IDC_FRAMES_PER_SEND, "101");
        case Box::FileNotOpened: return StartSend(dir.file("missing.can"), OrbicaCanFile);
        case Box::SendDone: return StartSend(File("data.can", OrbicaFile(5)), OrbicaCanFile);
        }
    }
};

// The window goes while its box is open: the box goes with it, and what waited on the box leaves
// the window and its members alone (AddressSanitizer catches a touch).
TEST_P(BoxWhoseWindowGoes, LeavesTheWindowAlone)
{
    // Each box is paired with every way a tool window can go.
    const auto& [box, how] = GetParam();
    const HWND handle = window->GetSafeHwnd();
    testsupport::BoxSeen seen;
    // When the next modal appears, it makes the window go in the chosen way and records what the
    // box showed and whether the window stayed.
    boxes.OnNextModal(testsupport::MakeWindowOfBoxGo(app, host.GetSafeHwnd(), how, seen));
    BringUp(box.box);
    // Pumps until the box has been seen.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !seen.text.empty(); }));
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_EQ(seen.text, testsupport::SeenText(box));
    EXPECT_FALSE(seen.windowStayed);
    testsupport::Pump();
    // The host still gets exactly one close message.
    EXPECT_EQ(Count(WM_SENDFILE_CLOSED), 1);
    // No modal is left open once the window has gone.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Browse has no text (nullptr); each other case carries the box text it expects.
INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxWhoseWindowGoes,
    testing::Combine(testing::Values(BoxCase{"browse", Box::Browse, nullptr},
                                     BoxCase{"too_many_frames_typed", Box::TooManyFramesTyped, "最多100帧"},
                                     BoxCase{"file_not_opened", Box::FileNotOpened, "打开文件失败"},
                                     BoxCase{"send_done", Box::SendDone, "发送完成"}),
                     testing::ValuesIn(testsupport::kEveryWayAToolWindowGoes)),
    [](const auto& info) { return testsupport::ToolBoxTestName(info); });

}  // namespace
