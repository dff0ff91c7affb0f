// The analyser window offscreen, on a program folder of its own.
#include "SandrelDlg.h"

#include "CCPODManger.h"
#include "FolderWatch.h"
#include "FrameHelpers.h"
#include "KeysOnControls.h"
#include "ModalAnswers.h"
#include "PipeReader.h"
#include "QtApp.h"
#include "SandrelResources.h"
#include "SharedTestData.h"
#include "TempDir.h"
#include "kit/codec.h"
#include "kit/module_strings.h"
#include "kit/profile.h"
#include "kit/shell.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace {

using testsupport::ModalAnswers;
using testsupport::ModalSeen;
using testsupport::TempDir;

// The sample protocol under the source tree; OpenWithSample remembers it and takes a title ending
// in this path as proof that it loaded.
const std::string kSampleDbc = std::string(KORVANE_SOURCE_DIR) + "/dist/DBCFiles/KorvaneSample.dbc";

// The channel frame that the window tells when the user closes it.
class HostWindow : public kit::CWnd {
public:
    // The handle is backed by a bare QWidget, so it can serve as the dialog's m_hHostWnd without
    // showing anything.
    HostWindow() { CreateHandle(new QWidget); }
    ~HostWindow() override { DestroyWindow(); }

    // Only WM_DBC_CLOSED is counted here; every other message takes the base class path.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_DBC_CLOSED) return kit::CWnd::WindowProc(message, wParam, lParam);
        // The count goes up before the callback runs, so it still holds when the callback destroys
        // the dialog; the close tests expect exactly one notice per close.
        ++closedMessages;
        // Empty unless a test sets it; one test destroys the dialog from inside the notice.
        if (onClosed) onClosed();
        return 0;
    }

    int closedMessages = 0;
    std::function<void()> onClosed;
};

// Wraps a frame as a list row with the name "--" and a changed-byte mask whose bit 7 is byte 0, so
// 0xA0 marks bytes 0 and 2; the default 0 marks none.
CFrameData Record(const CanFrame& frame, uint8_t changedBytes = 0)
{
    CFrameData record(frame);
    std::strcpy(record.name, "--");
    record.changedBytes = changedBytes;
    return record;
}

class SandrelWindow : public testing::Test {
protected:
    // Runs once for the suite: the application exists and the resources are loaded before any
    // window is made.
    static void SetUpTestSuite()
    {
        testsupport::App();
        LoadSandrelResources();
    }

    void SetUp() override
    {
        // Each test gets its own program folder; DBCFiles is where the protocol dialog starts, and
        // language holds config.ini, which is read for the remembered path.
        std::filesystem::create_directories(folder.path() / "DBCFiles");
        std::filesystem::create_directories(folder.path() / "language");
        // Paths handed to the desktop opener are recorded instead of opened, and TRUE reports
        // success; the export tests compare this list.
        kit::SetDesktopOpener([this](const std::string& path) {
            opened.push_back(path);
            return TRUE;
        });
    }

    void TearDown() override
    {
        // The window may already be gone after a close test, and window may then point at freed
        // memory, so the saved handle decides.
        if (::IsWindow(handle)) window->DestroyWindow();
        // The opener lambda captures this fixture, so it is reset before the fixture goes.
        kit::SetDesktopOpener(nullptr);
    }

    std::string ConfigFile() const { return folder.file("language/config.ini"); }

    // Writes key Path in section PATH of config.ini; it must run before Open, which reads it while
    // the window is created.
    void Remember(const std::string& path) { kit::WriteProfileString(ConfigFile(), "PATH", "Path", path); }

    // Opens the window on the program folder; it loads the remembered protocol at once.
    void Open()
    {
        window = new CSandrelDlg(folder.path().string());
        // A failed assertion here returns only from Open; the test then goes on, and the title
        // check in OpenWithSample fails as well.
        ASSERT_TRUE(window->Create(CSandrelDlg::IDD));
        handle = window->GetSafeHwnd();
        // The host handle is set before pumping, so close notices sent from queued work reach
        // HostWindow.
        window->m_hHostWnd = host.GetSafeHwnd();
        // Pumping lets the queued work that follows creation run, such as the protocol dialog on a
        // first start.
        testsupport::Pump();
    }

    // Opens the window on the sample protocol.
    void OpenWithSample()
    {
        Remember(kSampleDbc);
        Open();
        ASSERT_EQ(window->GetWindowText(), "Sandrel-" + kSampleDbc);
    }

    // The list controls are backed by QTreeView widgets; the cast lets tests drive the Qt scroll
    // bar and the mouse directly.
    QTreeView* FrameListView() const { return static_cast<QTreeView*>(window->m_frameList.GetWidget()); }
    QTreeView* SignalListView() const { return static_cast<QTreeView*>(window->m_signalList.GetWidget()); }

    // Gives the list's rectangle in the dialog's client coordinates, so edges and heights can be
    // compared with the widget's size.
    RECT ListRect(const kit::CWnd& list) const
    {
        RECT rect;
        list.GetWindowRect(&rect);
        window->ScreenToClient(&rect);
        return rect;
    }

    // What the refresh timer does, now.
    void Refresh()
    {
        // Calls the timer handler directly, so rows are filled without waiting for the timer; the
        // pump then lets the view repaint.
        window->OnTimer(CSandrelDlg::kRefreshTimer);
        testsupport::Pump();
    }

    // The id goes in wParam with a zero notification code, as a tool button click would send it.
    void Command(UINT id) { window->SendMessage(WM_COMMAND, id); }

    // Declared first, so it is destroyed after the host and the window pointer.
    TempDir folder;
    HostWindow host;
    CSandrelDlg* window = nullptr;  // deletes itself when its window goes
    HWND handle = nullptr;
    std::vector<std::string> opened;
};

TEST_F(SandrelWindow, FirstStartOpensTheProtocolDialogInDBCFiles)
{
    // The answers object must exist before Open so it records the dialog; it gives no answer, so
    // the dialog ends without a file.
    ModalAnswers answers;
    Open();
    // The dialog shows only once the event loop runs, hence the wait instead of a single pump.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !answers.seen().empty(); }));
    const std::vector<ModalSeen>& seen = answers.seen();
    EXPECT_EQ(seen[0].kind, "files");
    EXPECT_EQ(seen[0].text, folder.file("DBCFiles"));
    EXPECT_EQ(seen[0].title, "加载协议");
    EXPECT_EQ(window->GetWindowText(), "Sandrel-未加载协议文件");
    EXPECT_EQ(window->m_pModel, nullptr);
}

TEST_F(SandrelWindow, ARememberedProtocolLoadsWithoutTheDialog)
{
    ModalAnswers answers;
    OpenWithSample();
    // An extra pump lets any dialog that was queued late show before the test checks that none
    // did.
    testsupport::Pump();
    EXPECT_TRUE(answers.seen().empty());
    char name[kMessageNameSize];
    // Message index 0, not extended, is the sample's first standard message.
    EXPECT_TRUE(window->m_pModel->GetMessageName(0, false, name));
    EXPECT_STREQ(name, "KorvaneTest");
}

TEST_F(SandrelWindow, LoadsEveryTestDbcAndACcpFile)
{
    SKIP_WITHOUT_SHARED_TESTDATA();
    OpenWithSample();
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::SharedTestData() / "dbc"))
        if (entry.path().extension() == ".dbc") paths.push_back(entry.path().string());
    ASSERT_FALSE(paths.empty());
    // The XML declares GB2312, so the text is converted from UTF-8 to GBK before it is written.
    paths.push_back(folder.write("DBCFiles/gear.CCP",
                                 kit::Utf8ToGbk("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<P><MessageList><M Name=\"档位\" DataLen=\"8\">"
                                                "<FlagSugmentList><I FlagDataPos=\"帧ID\" Value=\"0x123\"/></FlagSugmentList>"
                                                "</M></MessageList></P>\n")));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // A row is pushed before each load, so a count of 0 afterwards shows that the load emptied
        // the list of all frames.
        window->m_allFrames.Push(Record(MakeFrame(0x1, {1})));
        window->LoadProtocol(path);
        EXPECT_EQ(window->GetWindowText(), "Sandrel-" + path);
        EXPECT_EQ(window->ReadProtocolPath(), path);
        EXPECT_EQ(window->m_allFrames.count(), 0u);
        ASSERT_NE(window->m_pModel, nullptr);
        EXPECT_FALSE(window->m_pModel->StandardMessages.empty() && window->m_pModel->ExtendedMessages.empty());
        // ends_with is case-sensitive: the written file ends in ".CCP" and the shared files in
        // ".dbc", so only the CCP file should give a CCCPODManger model.
        EXPECT_EQ(dynamic_cast<CCCPODManger*>(window->m_pModel.get()) != nullptr, path.ends_with(".CCP"));
    }
}

TEST_F(SandrelWindow, AFailedLoadIsReportedAndNotRemembered)
{
    OpenWithSample();
    const std::string broken = folder.write("DBCFiles/broken.ccp", "<not xml");
    // Paths that name no regular file fail as files that do not open, and opening waits for nothing.
    const std::string dbcFolder = folder.file("DBCFiles/folder.dbc");
    const std::string ccpFolder = folder.file("DBCFiles/folder.ccp");
    const std::string pipe = folder.file("DBCFiles/pipe.dbc");
    std::filesystem::create_directory(dbcFolder);
    std::filesystem::create_directory(ccpFolder);
    // A FIFO with mode 0600; nothing writes to it, so an open that waited for a writer would hang
    // the test.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {broken, folder.file("DBCFiles/missing.dbc"), dbcFolder, ccpFolder, pipe}) {
        SCOPED_TRACE(path);
        // A fresh answers object per path, so seen holds only the boxes raised by this load.
        ModalAnswers answers;
        window->LoadProtocol(path);
        const std::vector<ModalSeen>& seen = answers.seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, "加载协议文件失败");
        EXPECT_EQ(seen[0].title, "SandrelDLL");
        EXPECT_EQ(window->GetWindowText(), "Sandrel-未加载协议文件");
        // The remembered path stays the sample after every failure.
        EXPECT_EQ(window->ReadProtocolPath(), kSampleDbc);
    }
}

// Any file reads as a DBC file: one that defines no message, as a .ccp file without messages,
// is reported by name and not remembered, and the window stays without a protocol.
TEST_F(SandrelWindow, AFileWithoutMessagesIsReportedAndNotRemembered)
{
    OpenWithSample();
    // The fixed seed gives the same 3000 bytes on every run.
    std::mt19937 random(3000);
    std::string noise(3000, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    const std::string noiseFile = folder.write("DBCFiles/noise.dbc", noise);
    // Valid XML whose root is Protocol and which holds no MessageList, so the CCP reader finds no
    // message.
    const std::string emptyCcp = folder.write("DBCFiles/empty.ccp", "<?xml version=\"1.0\"?>\n<Protocol></Protocol>\n");
    for (const std::string& path : {noiseFile, emptyCcp}) {
        SCOPED_TRACE(path);
        ModalAnswers answers;
        window->LoadProtocol(path);
        const std::vector<ModalSeen>& seen = answers.seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, "协议文件中没有报文定义：\n" + path);
        EXPECT_EQ(seen[0].title, "SandrelDLL");
        EXPECT_EQ(window->GetWindowText(), "Sandrel-未加载协议文件");
        EXPECT_EQ(window->ReadProtocolPath(), kSampleDbc);
    }
}

TEST_F(SandrelWindow, ARememberedFileThatIsGoneFailsWithoutTheDialog)
{
    // The remembered file never exists, so the load fails at start-up; the test expects a single
    // message box and no file dialog.
    Remember(folder.file("DBCFiles/gone.dbc"));
    ModalAnswers answers;
    Open();
    testsupport::Pump();
    const std::vector<ModalSeen>& seen = answers.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, "box");
    EXPECT_EQ(window->GetWindowText(), "Sandrel-未加载协议文件");
    // The failure leaves the remembered path as it was, even though its file is missing.
    EXPECT_EQ(window->ReadProtocolPath(), folder.file("DBCFiles/gone.dbc"));
}

TEST_F(SandrelWindow, ToolButtonsShowTheirStates)
{
    OpenWithSample();
    EXPECT_EQ(window->m_toolBar.GetButtonText(ID_OPEN_PROTOCOL), "加载协议");
    EXPECT_EQ(window->m_toolBar.GetButtonText(ID_CLEAR_LISTS), "清空列表");
    EXPECT_FALSE(window->IsToolButtonPressed(ID_PAUSE));
    EXPECT_TRUE(window->IsToolButtonPressed(ID_CLASSIFY));
    EXPECT_TRUE(window->IsToolButtonPressed(ID_AUTO_SCROLL));
    // Each command flips its button once: pause goes on, classify and auto-scroll go off.
    for (const UINT command : {ID_PAUSE, ID_CLASSIFY, ID_AUTO_SCROLL}) Command(command);
    EXPECT_TRUE(window->IsToolButtonPressed(ID_PAUSE) && window->m_bPaused);
    EXPECT_FALSE(window->IsToolButtonPressed(ID_CLASSIFY) || window->m_bClassified);
    EXPECT_FALSE(window->IsToolButtonPressed(ID_AUTO_SCROLL) || window->m_bAutoScroll);
    // With classify off the frame list reads from the list of all frames.
    EXPECT_EQ(window->m_frameList.m_pBuffer, &window->m_allFrames);
}

TEST_F(SandrelWindow, ScrollingWithTheScrollBarEndsAutoScroll)
{
    OpenWithSample();
    // A page step through the scroll bar counts as scrolling by the user.
    FrameListView()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_FALSE(window->m_bAutoScroll);
    EXPECT_FALSE(window->IsToolButtonPressed(ID_AUTO_SCROLL));
}

TEST_F(SandrelWindow, TheProtocolSelectorChoosesTheColumnSet)
{
    OpenWithSample();
    window->m_classifiedFrames.Push(Record(MakeFrame(0x18EA1025, {1, 2})));
    QComboBox* combo = window->m_protocolCombo;
    // Two column sets, with J1939 first and in force at start, giving 11 columns.
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), "J1939");
    EXPECT_EQ(window->m_frameList.GetColumnCount(), 11);
    combo->setCurrentIndex(1);
    // The selection-change notice is sent explicitly; the test does not count on setCurrentIndex
    // to send it.
    window->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROTOCOL_COMBO, CBN_SELCHANGE));
    Refresh();
    EXPECT_FALSE(window->m_bJ1939);
    ASSERT_EQ(window->m_frameList.GetColumnCount(), 9);
    EXPECT_EQ(window->m_frameList.GetColumnTitle(4), "ID(HEX)");
    // The plain set shows the whole identifier in hex and the frame type instead of its parts.
    EXPECT_EQ(window->m_frameList.GetItemText(0, 4), "18EA1025");
    EXPECT_EQ(window->m_frameList.GetItemText(0, 5), "扩展帧");
    EXPECT_EQ(window->m_frameList.GetColumnFormat(7), LVCFMT_CENTER);
    EXPECT_EQ(window->m_frameList.GetColumnFormat(8), LVCFMT_LEFT);
    combo->setCurrentIndex(0);
    window->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROTOCOL_COMBO, CBN_SELCHANGE));
    Refresh();
    EXPECT_EQ(window->m_frameList.GetColumnCount(), 11);
    // In the J1939 set, 0x18EA1025 shows its low byte 25 in column 5 and the next byte 10 in
    // column 6.
    EXPECT_EQ(window->m_frameList.GetItemText(0, 5), "25");
    EXPECT_EQ(window->m_frameList.GetItemText(0, 6), "10");
}

TEST_F(SandrelWindow, ANewLanguageKeepsTheColumnSetAndThePressedButtons)
{
    OpenWithSample();
    window->m_protocolCombo->setCurrentIndex(1);
    window->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROTOCOL_COMBO, CBN_SELCHANGE));
    Command(ID_PAUSE);
    Command(ID_AUTO_SCROLL);
    std::string oldTitle;
    std::string oldCaption;
    // The original texts are saved so they can be put back right after the windows read the new
    // ones; other tests expect the originals.
    kit::FindModuleString(IDS_COLUMN_ID, oldTitle);
    kit::FindModuleString(ID_PAUSE, oldCaption);
    kit::SetModuleString(IDS_COLUMN_ID, "Identifier");
    kit::SetModuleString(ID_PAUSE, "Pause");
    // LoadTexts reads the module strings and ApplyTexts puts them on the columns and buttons, in
    // that order.
    window->LoadTexts();
    window->ApplyTexts();
    kit::SetModuleString(IDS_COLUMN_ID, oldTitle);
    kit::SetModuleString(ID_PAUSE, oldCaption);
    // After the new texts, the plain set with 9 columns is still in force, and each button keeps
    // its pressed state.
    EXPECT_EQ(window->m_frameList.GetColumnCount(), 9);
    EXPECT_EQ(window->m_frameList.GetColumnTitle(4), "Identifier");
    EXPECT_EQ(window->m_toolBar.GetButtonText(ID_PAUSE), "Pause");
    EXPECT_TRUE(window->IsToolButtonPressed(ID_PAUSE));
    EXPECT_TRUE(window->IsToolButtonPressed(ID_CLASSIFY));
    EXPECT_FALSE(window->IsToolButtonPressed(ID_AUTO_SCROLL));
}

TEST_F(SandrelWindow, TheFrameListTakesEveryChangeOfHeightDownToItsFloor)
{
    OpenWithSample();
    QWidget* widget = window->GetWidget();
    const RECT frame = ListRect(window->m_frameList);
    const RECT signal = ListRect(window->m_signalList);
    // A growth of 100 pixels in height should all go to the frame list, while the signal list
    // keeps its height and stays at the bottom.
    widget->resize(widget->width() + 60, widget->height() + 100);
    testsupport::Pump();
    RECT grown = ListRect(window->m_frameList);
    EXPECT_EQ(grown.bottom - grown.top, frame.bottom - frame.top + 100);
    EXPECT_EQ(grown.right - grown.left, widget->width());
    const RECT signalAfter = ListRect(window->m_signalList);
    EXPECT_EQ(signalAfter.bottom - signalAfter.top, signal.bottom - signal.top);
    EXPECT_EQ(signalAfter.bottom, widget->height());
    // Down to a frame list of 50 pixels nothing changes.
    widget->resize(widget->width(), widget->height() - (grown.bottom - grown.top) + 50);
    testsupport::Pump();
    const RECT floor = ListRect(window->m_frameList);
    EXPECT_EQ(floor.bottom, grown.bottom);
}

TEST_F(SandrelWindow, TheBorderFollowsThePointerWhileDragged)
{
    OpenWithSample();
    QTreeView* signalList = SignalListView();
    const RECT frame = ListRect(window->m_frameList);
    // The list's own border, above its header.
    const QPoint border(signalList->width() / 2, 0);
    QTest::mousePress(signalList, Qt::LeftButton, {}, border);
    // Pressing on the shared border puts both lists into dragging.
    EXPECT_TRUE(window->m_signalList.m_bDragging && window->m_frameList.m_bDragging);
    QTest::mouseMove(signalList, border + QPoint(0, -40));
    // Moving up by 40 pixels moves the frame list's bottom and the signal list's top together by
    // 40.
    EXPECT_EQ(ListRect(window->m_frameList).bottom, frame.bottom - 40);
    EXPECT_EQ(ListRect(window->m_signalList).top, frame.bottom - 40);
    QTest::mouseMove(signalList, border + QPoint(0, -2000));
    // A move of 2000 pixels up stops at a frame list 51 pixels high.
    EXPECT_EQ(ListRect(window->m_frameList).bottom - frame.top, 51);
    QTest::mouseRelease(signalList, Qt::LeftButton, {}, border + QPoint(0, -2000));
    EXPECT_FALSE(window->m_signalList.m_bDragging || window->m_frameList.m_bDragging);
}

TEST_F(SandrelWindow, RowsShowInBothColumnSetsAndASelectedRowIsDecoded)
{
    OpenWithSample();
    window->m_classifiedFrames.Push(Record(MakeFrame(0x000, {0, 1, 2, 3, 4, 5, 6, 7}, false)));
    CFrameData record;
    window->m_classifiedFrames.GetAt(0, record);
    // Writes the message name into the copy, so the second row shows the decoded name while the
    // first keeps "--".
    window->m_pModel->GetMessageName(0, false, record.name);
    window->m_classifiedFrames.Push(record);
    Refresh();
    EXPECT_EQ(window->m_frameList.GetItemText(1, 3), "KorvaneTest");
    // Data shows as two hex digits per byte, each followed by a space.
    EXPECT_EQ(window->m_frameList.GetItemText(1, 10), "00 01 02 03 04 05 06 07 ");
    // Row 2 is past the two frames and shows an empty text.
    EXPECT_EQ(window->m_frameList.GetItemText(2, 0), "");
    window->m_frameList.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(window->m_nSelectedClassified, 1);
    // The sample message decodes to 6 values, while the list keeps its fixed kRows rows.
    ASSERT_EQ(window->m_signalList.m_values.size(), 6u);
    EXPECT_EQ(window->m_signalList.GetItemCount(), CSignalListCtrl::kRows);
    EXPECT_EQ(window->m_signalList.GetItemText(1, 1), "Mode");
    EXPECT_EQ(window->m_signalList.GetItemText(1, 3), "Standby");
    // A row past the frames is decoded to nothing and not remembered.
    window->m_frameList.SetItemState(7, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(window->m_nSelectedClassified, 1);
    EXPECT_EQ(window->m_signalList.m_values.size(), 6u);
    // The refresh selects the remembered row again.
    Refresh();
    EXPECT_EQ(window->m_frameList.GetSelectionMark(), 1);
}

// A frame may claim more data than its eight bytes: only those are decoded.
TEST_F(SandrelWindow, AFrameClaimingMoreThanEightBytesDecodesItsEight)
{
    // The message claims 15 bytes; Last covers bits 56 to 63, which is byte 7, and Past starts at
    // bit 88, beyond the eight data bytes.
    Remember(folder.write("DBCFiles/long.dbc", "BO_ 0 Long: 15 Node\n"
                                               " SG_ Last : 56|8@1+ (1,0) [0|255] \"\" Node\n"
                                               " SG_ Past : 88|16@1+ (1,0) [0|65535] \"\" Node\n"));
    Open();
    CanFrame frame = MakeFrame(0x000, {0, 1, 2, 3, 4, 5, 6, 7}, false);
    // Only dataLen is raised; the frame still carries eight bytes.
    frame.dataLen = 15;
    window->m_classifiedFrames.Push(Record(frame));
    // Decodes classified row 0 directly, without selecting it in the list.
    window->DecodeSelection(0);
    ASSERT_EQ(window->m_signalList.m_values.size(), 2u);
    // Last reads byte 7, which is 7, and Past reads 0 because it lies beyond the decoded bytes.
    EXPECT_EQ(window->m_signalList.GetItemText(0, 4), "7");
    EXPECT_EQ(window->m_signalList.GetItemText(1, 4), "0");
    Refresh();
    // The length column shows the claimed 15, but the data column shows only the eight bytes.
    EXPECT_EQ(window->m_frameList.GetItemText(0, 9), "15");
    EXPECT_EQ(window->m_frameList.GetItemText(0, 10), "00 01 02 03 04 05 06 07 ");
}

// As written, the list had 100 rows whatever the message held.
TEST_F(SandrelWindow, TheSignalListShowsEverySignalAlsoBeyond100)
{
    std::string dbc = "BO_ 291 Wide: 8 Node\n";
    // Frame 0x123 is 291, the id of this message; signal s takes the single bit s % 64, so the 150
    // signals reuse the 64 bits.
    for (int s = 0; s < 150; ++s) dbc += " SG_ S" + std::to_string(s) + " : " + std::to_string(s % 64) + "|1@1+ (1,0) [0|1] \"\" Node\n";
    Remember(folder.write("DBCFiles/wide.dbc", dbc));
    Open();
    window->m_classifiedFrames.Push(Record(MakeFrame(0x123, {0xFF}, false)));
    window->DecodeSelection(0);
    // The list grows to one row per signal, 150 in all.
    EXPECT_EQ(window->m_signalList.GetItemCount(), 150);
    EXPECT_EQ(window->m_signalList.GetItemText(149, 0), "149");
    EXPECT_EQ(window->m_signalList.GetItemText(149, 1).substr(0, 1), "S");
}

// Pixels of the list's data column in row 0 that are red text.
int RedPixelsOfData(CFrameListCtrl& list, QTreeView* view)
{
    RECT cell;
    // Returns -1 when row 0 has no cell rectangle, so an empty list cannot pass as zero red
    // pixels.
    if (!list.GetSubItemRect(0, list.m_nDataColumn, &cell)) return -1;
    const QImage image = view->grab().toImage();
    int red = 0;
    for (int y = cell.top; y < cell.bottom; ++y) {
        for (int x = cell.left; x < cell.right; ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as red only when its red channel is above 200 and its green and blue
            // are below 90.
            red += c.red() > 200 && c.green() < 90 && c.blue() < 90;
        }
    }
    return red;
}

TEST_F(SandrelWindow, ChangedBytesAreRedInTheClassifiedViewOnly)
{
    OpenWithSample();
    // 0xA0 sets bits 7 and 5, which mark bytes 0 and 2.
    const CFrameData row = Record(MakeFrame(0x123, {1, 2, 3, 4}, false), 0xA0);  // bytes 0 and 2
    window->m_classifiedFrames.Push(row);
    window->m_allFrames.Push(row);
    Refresh();
    EXPECT_GT(RedPixelsOfData(window->m_frameList, FrameListView()), 0);
    window->m_classifiedFrames.Clear();
    // The same bytes without a mask should draw no red.
    window->m_classifiedFrames.Push(Record(MakeFrame(0x123, {1, 2, 3, 4}, false)));
    Refresh();
    EXPECT_EQ(RedPixelsOfData(window->m_frameList, FrameListView()), 0);
    // The list of all frames holds the marked row, but with classify off it should show no red
    // either.
    Command(ID_CLASSIFY);
    Refresh();
    EXPECT_EQ(RedPixelsOfData(window->m_frameList, FrameListView()), 0);
}

TEST_F(SandrelWindow, ExportingAnEmptyViewSaysSoAndAsksForNoFile)
{
    OpenWithSample();
    ModalAnswers answers;
    // The view is empty, so the test expects one box and no file dialog.
    Command(IDC_EXPORT);
    const std::vector<ModalSeen>& seen = answers.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, "box");
    EXPECT_EQ(seen[0].text, "数据为空");
}

TEST_F(SandrelWindow, AnExportOffersToOpenItsLastPart)
{
    OpenWithSample();
    window->m_classifiedFrames.Push(Record(MakeFrame(0x123, {1, 2, 3}, false)));
    // The first answer names the file in the save dialog and the second says Yes to the offer to
    // open it.
    ModalAnswers answers({{folder.file("frames.txt")}, {"", QMessageBox::Yes}});
    Command(IDC_EXPORT);
    const std::vector<ModalSeen>& seen = answers.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "打开导出的文件？");
    EXPECT_EQ(seen[1].title, "Notice");
    // For a .txt export the first part is named with the rows (0-9999) before the extension.
    const std::string part = folder.file("frames(0-9999).txt");
    EXPECT_EQ(opened, std::vector<std::string>{part});
    // The part is written in GBK, so it is converted before the text is searched.
    const std::string text = kit::GbkToUtf8(TempDir::read(part));
    EXPECT_NE(text.find("数据帧"), std::string::npos);
    // One row gives exactly two line ends in the file.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

// What is under the part's name as the export starts.
enum class UnderThePart { Nothing, Folder, PipeWhoseReaderLeaves };

// One failing export: the name chosen in the dialog, the first part derived from it, what blocks
// the part, and the text expected after the path in the failure message.
struct FailedExportCase {
    const char* label;
    std::string chosen;  // the name given in the file dialog
    std::string part;    // its first part's
    UnderThePart under;
    const char* ending;  // of the message
};

// GoogleTest prints a parameter through this, so failures show only the case's label.
void PrintTo(const FailedExportCase& c, std::ostream* os)
{
    *os << c.label;
}

class FailedExport : public SandrelWindow, public testing::WithParamInterface<FailedExportCase> {};

// As written, a part that did not open ended the export without a word; then the message said that
// the file of the part's name was kept also where there was none. A part's name over the system's
// limit took its rows under a shortened temporary name and failed only as it was put in place,
// with the same message: every row checks that nothing was created in the folder during the export.
// A pipe whose reader left part-way killed the program with SIGPIPE.
TEST_P(FailedExport, NamesTheFileAndAsksNothingMore)
{
    // Every case expects exactly two boxes: the save dialog and the failure message. The Yes
    // answer is never used, and nothing is handed to the opener.
    const FailedExportCase& c = GetParam();
    OpenWithSample();
    // Rows of more bytes than a pipe holds.
    for (int i = 0; i < 200; ++i) window->m_classifiedFrames.Push(Record(MakeFrame(0x123, {1}, false)));
    const std::string part = folder.file(c.part);
    if (c.under == UnderThePart::Folder) std::filesystem::create_directory(part);
    std::optional<testsupport::PipeReader> reader;
    if (c.under == UnderThePart::PipeWhoseReaderLeaves) {
        ASSERT_EQ(mkfifo(part.c_str(), 0600), 0);
        // The reader keeps the FIFO open, so opening the part for writing does not wait.
        reader.emplace(part);
        reader->LeaveWhenFull();
        // korvane, which hosts the analyser, ignores SIGPIPE from its start.
        std::signal(SIGPIPE, SIG_IGN);
    }
    ModalAnswers answers({{folder.file(c.chosen)}, {"", QMessageBox::Yes}});
    // The watch starts after the test has made its folder or FIFO, so only entries made by the
    // export count.
    testsupport::FolderWatch watch(folder.path());
    Command(IDC_EXPORT);
    testsupport::Pump();
    EXPECT_EQ(watch.created(), std::vector<std::string>{});
    const std::vector<ModalSeen>& seen = answers.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "导出报表失败，无法写入文件：\n" + part + c.ending);
    EXPECT_TRUE(opened.empty());
    // The export must leave the FIFO in place rather than replacing it with a file.
    if (c.under == UnderThePart::PipeWhoseReaderLeaves) EXPECT_TRUE(std::filesystem::is_fifo(part));
}

// The labels become the test names. In the long case the chosen name has 254 bytes, but its part,
// 250 "f" plus "(0-65535).csv", has 263, above the usual 255-byte name limit; its message has no
// ending.
INSTANTIATE_TEST_SUITE_P(
    Parts, FailedExport,
    testing::Values(FailedExportCase{"folder_under_the_part", "frames.csv", "frames(0-65535).csv", UnderThePart::Folder,
                                     "\n已有的同名文件保持不变。"},
                    FailedExportCase{"part_name_too_long", std::string(250, 'f') + ".csv",
                                     std::string(250, 'f') + "(0-65535).csv", UnderThePart::Nothing, ""},
                    FailedExportCase{"pipe_whose_reader_leaves_part_way", "frames.csv", "frames(0-65535).csv",
                                     UnderThePart::PipeWhoseReaderLeaves, "\n已有的同名文件保持不变。"}),
    [](const auto& info) { return info.param.label; });

TEST_F(SandrelWindow, ClosingTellsTheHostOnceAndTheWindowGoes)
{
    OpenWithSample();
    // The pump lets the destruction that follows the close run before the checks.
    window->SendMessage(WM_CLOSE);
    testsupport::Pump();
    EXPECT_EQ(host.closedMessages, 1);
    EXPECT_FALSE(::IsWindow(handle));
}

// The host may close the window while it handles the message; the window then does nothing more.
TEST_F(SandrelWindow, AHostThatClosesTheWindowInAnswerLeavesNothingBehind)
{
    OpenWithSample();
    host.onClosed = [this] {
        // While the host handles the notice, the window is already marked as closing.
        EXPECT_TRUE(window->m_bClosing);
        window->DestroyWindow();
    };
    window->SendMessage(WM_CLOSE);
    testsupport::Pump();
    // Even though the host destroys the window inside the notice, there is still only one notice,
    // and the window is gone.
    EXPECT_EQ(host.closedMessages, 1);
    EXPECT_FALSE(::IsWindow(handle));
}

// Enter neither closes nor hides the window, whichever control has the focus; a focused push
// button takes it for itself (the export of an empty view says so).
TEST_F(SandrelWindow, EnterOnAnyControlLeavesTheWindowShown)
{
    OpenWithSample();
    // Collects the single box raised when Return reaches the export button on an empty view.
    ModalAnswers replies;
    const testsupport::KeyRound round = testsupport::PressOnEachControl(*window, Qt::Key_Return);
    EXPECT_THAT(round.pressedOn,
                testing::IsSupersetOf({0u, IDC_EXPORT, IDC_SIGNAL_LIST, IDC_FRAME_LIST, IDC_PROTOCOL_COMBO}));
    // No key press made the window go.
    EXPECT_EQ(round.windowGoneAt, std::nullopt);
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(host.closedMessages, 0);
    ASSERT_EQ(replies.seen().size(), 1u);
    EXPECT_EQ(replies.seen()[0].text, "数据为空");
}

// Escape is the close box, whichever control has the focus.
TEST_F(SandrelWindow, EscapeOnAnyControlClosesTheWindowAndTellsTheHostOnce)
{
    OpenWithSample();
    // The focusable ids are gathered from the first window, which is then destroyed; each id gets
    // a fresh window, because Escape closes it.
    const std::vector<UINT> controls = testsupport::FocusableControls(*window);
    window->DestroyWindow();
    ASSERT_FALSE(controls.empty());
    for (const UINT id : controls) {
        // Open puts a new window and handle in the fixture on each round.
        Open();
        QWidget* control = window->GetDlgItem(static_cast<int>(id));
        control->setFocus();
        // The key goes to whichever widget actually took the focus, which may not be the control's
        // own widget.
        QTest::keyClick(window->GetWidget()->focusWidget(), Qt::Key_Escape);
        testsupport::Pump();
        EXPECT_FALSE(::IsWindow(handle)) << id;
        EXPECT_EQ(host.closedMessages, 1) << id;
        // The counter is reset, so each control must give exactly one notice.
        host.closedMessages = 0;
    }
}

}  // namespace
