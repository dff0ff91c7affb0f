// The analyser plug-in's application offscreen: windows per host window, frames from several
// threads, closing from either side, and the language libraries.
#include "SandrelApp.h"

#include "FileSizeLimit.h"
#include "FrameHelpers.h"
#include "ModalAnswers.h"
#include "QtApp.h"
#include "SandrelTexts.h"
#include "TempDir.h"
#include "ToolWindowGoes.h"
#include "kit/profile.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Protocol file that every ProgramFolder writes as [PATH] Path, so a window opens on it unless a
// test overwrites the key.
const std::string kSampleDbc = std::string(KORVANE_SOURCE_DIR) + "/dist/DBCFiles/KorvaneSample.dbc";

// A channel frame of the host: counts the analyser's close messages.
class HostWindow : public kit::CWnd {
public:
    // Backs the host with a widget of its own, so it has a live handle to give the app. The
    // destructor destroys that window, which is what leaves a handle from a gone host dead.
    HostWindow() { CreateHandle(new QWidget); }
    ~HostWindow() override { DestroyWindow(); }

    // Takes WM_DBC_CLOSED itself and hands every other message to the base class. listedWhenTold
    // records whether the app still finds a window for this host at the moment the message
    // arrives; while app is null it stays false.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DBC_CLOSED) {
            ++closedMessages;
            listedWhenTold = app && app->FindWindow(GetSafeHwnd()) != nullptr;
            return 0;
        }
        return kit::CWnd::WindowProc(message, wParam, lParam);
    }

    int closedMessages = 0;
    bool listedWhenTold = false;
    CSandrelDLLApp* app = nullptr;
};

// A program folder with the language libraries and a remembered protocol; config.ini's
// [LAST] Sel is the test's.
class ProgramFolder {
public:
    // Lays out language/ with copies of both built libraries, unless withLibraries is false, and a
    // config.ini remembering the sample protocol. A null selection leaves [LAST] Sel unwritten,
    // which is the missing_none case.
    explicit ProgramFolder(const char* selection = nullptr, bool withLibraries = true)
    {
        std::filesystem::create_directories(folder.path() / "language");
        if (withLibraries) {
            std::filesystem::copy_file(VARNEL_FILE, folder.path() / "language/Varnel.so");
            std::filesystem::copy_file(TESSUP_FILE, folder.path() / "language/Tessup.so");
        }
        kit::WriteProfileString(ConfigFile(), "PATH", "Path", kSampleDbc);
        if (selection) kit::WriteProfileString(ConfigFile(), "LAST", "Sel", selection);
    }

    std::string Path() const { return folder.path().string(); }
    std::string ConfigFile() const { return folder.file("language/config.ini"); }
    // RTLD_NOLOAD returns a handle only when the library at that exact path is already in the
    // process, and never loads it. The dlclose drops the reference the probe itself took, so this
    // reports whether the app loaded this folder's copy rather than one elsewhere.
    bool Loaded(const char* library) const
    {
        void* module = dlopen(folder.file(std::string("language/") + library).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (module) dlclose(module);
        return module != nullptr;
    }

    testsupport::TempDir folder;
};

// The export button's label is how these tests read the language a window is in.
std::string ExportText(CSandrelDlg& window) { return window.GetDlgItemText(IDC_EXPORT); }

class SandrelApp : public testing::Test {
protected:
    // One application for the whole suite; hosts and windows need it before any test makes them.
    static void SetUpTestSuite() { testsupport::App(); }

    // Each call gives a fresh folder and an app rooted in it. Both hosts get the app so their
    // close handler can ask it about their windows; tests that build the app themselves skip this
    // and leave the hosts without one.
    void Make(const char* selection = nullptr)
    {
        program = std::make_unique<ProgramFolder>(selection);
        app = std::make_unique<CSandrelDLLApp>(program->Path());
        hostA.app = hostB.app = app.get();
    }

    // Members are destroyed after this in reverse order, hosts before app. Resetting here makes
    // the app and its windows go first, while their host windows still exist.
    void TearDown() override { app.reset(); }

    std::unique_ptr<ProgramFolder> program;
    std::unique_ptr<CSandrelDLLApp> app;
    HostWindow hostA;
    HostWindow hostB;
};

// A host keeps one window, and a second open returns the same one. A null host, or a handle whose
// window is gone, gets none.
TEST_F(SandrelApp, OneWindowPerLivingHost)
{
    Make();
    app->OpenWindow(hostA.GetSafeHwnd());
    CSandrelDlg* first = app->FindWindow(hostA.GetSafeHwnd());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsWindowVisible());
    app->OpenWindow(hostA.GetSafeHwnd());
    EXPECT_EQ(app->FindWindow(hostA.GetSafeHwnd()), first);
    app->OpenWindow(nullptr);
    EXPECT_EQ(app->FindWindow(nullptr), nullptr);
    // The handle outlives its HostWindow, which destroys its window at the end of the block, so
    // dead names no window by the time it is opened on.
    HWND dead = nullptr;
    {
        HostWindow gone;
        dead = gone.GetSafeHwnd();
    }
    app->OpenWindow(dead);
    EXPECT_EQ(app->FindWindow(dead), nullptr);
}

// A post made before any window exists is dropped, and so is one with a null pointer, a zero count
// or a wrapped count. A later valid post still arrives and keeps its direction of 1.
TEST_F(SandrelApp, FramesThatCannotBeTakenAreDropped)
{
    Make();
    const CanFrame frame = MakeFrame(0x1, {1});
    app->PostFrames(hostA.GetSafeHwnd(), &frame, 1, 0);  // no window yet
    app->OpenWindow(hostA.GetSafeHwnd());
    CSandrelDlg* window = app->FindWindow(hostA.GetSafeHwnd());
    app->PostFrames(hostA.GetSafeHwnd(), nullptr, 1, 0);
    app->PostFrames(hostA.GetSafeHwnd(), &frame, 0, 0);
    // static_cast<uint32_t>(-5) is 4294967291, far more frames than the one behind the pointer.
    app->PostFrames(hostA.GetSafeHwnd(), &frame, static_cast<uint32_t>(-5), 0);
    testsupport::Pump();
    EXPECT_EQ(window->m_allFrames.count(), 0u);
    app->PostFrames(hostA.GetSafeHwnd(), &frame, 1, 1);
    testsupport::Pump();
    CFrameData row;
    ASSERT_TRUE(window->m_allFrames.GetAt(0, row));
    EXPECT_EQ(row.direction, 1);
}

// Four threads, as a channel's receive and send threads call the host: every frame arrives, each
// thread's in its order.
TEST_F(SandrelApp, FramesFromFourThreadsArriveInTheirOrder)
{
    Make();
    app->OpenWindow(hostA.GetSafeHwnd());
    CSandrelDlg* window = app->FindWindow(hostA.GetSafeHwnd());
    // 4 threads × 100 batches × 100 frames = 40000, so the ring holds all of them and the order
    // check sees none evicted.
    window->m_allFrames.SetSize(40000);
    constexpr uint32_t kBatches = 100;
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (uint32_t b = 0; b < kBatches; ++b) {
                std::vector<CanFrame> frames;
                // The top bits name the thread and the low 20 bits count its frames: thread 2,
                // batch 3, frame 7 gives 0x200000 | 307.
                for (uint32_t i = 0; i < 100; ++i) frames.push_back(MakeFrame((t << 20) | (b * 100 + i), {1}));
                app->PostFrames(hostA.GetSafeHwnd(), frames.data(), 100, static_cast<uint8_t>(t));
            }
        });
    }
    // The main thread pumps events while the threads are still posting, and joins them once all
    // 40000 frames have been taken.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return window->m_allFrames.count() == 4 * kBatches * 100; }));
    for (std::thread& thread : threads) thread.join();
    // next[t] is the sequence number expected next from thread t. Each thread posted with its own
    // index as direction, so the direction and the id's top bits must agree.
    uint32_t next[4] = {};
    for (uint32_t i = 0; i < window->m_allFrames.count(); ++i) {
        CFrameData row;
        window->m_allFrames.GetAt(i, row);
        const uint32_t t = row.frame.id >> 20;
        ASSERT_EQ(row.direction, t);
        ASSERT_EQ(row.frame.id & 0xFFFFF, next[t]++);
    }
    // All 40000 ids differ, so each frame is a kind of its own. Only m_allFrames was enlarged, so
    // the classified view stops at 5000 rows.
    EXPECT_EQ(window->m_classifiedFrames.count(), 5000u);
}

// A close by the user sends the host one message while the window is still listed, and then the
// window goes. A frame and a host close aimed at the gone window raise nothing the test can see,
// and opening again makes a new window.
TEST_F(SandrelApp, TheUserClosingTellsTheHostAndTheButtonWorksAgain)
{
    Make();
    app->OpenWindow(hostA.GetSafeHwnd());
    CSandrelDlg* window = app->FindWindow(hostA.GetSafeHwnd());
    const HWND handle = window->GetSafeHwnd();
    window->GetWidget()->close();
    testsupport::Pump();
    EXPECT_EQ(hostA.closedMessages, 1);
    EXPECT_TRUE(hostA.listedWhenTold);  // the window is still there while the host is told
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_EQ(app->FindWindow(hostA.GetSafeHwnd()), nullptr);
    const CanFrame frame = MakeFrame(0x1, {1});
    app->PostFrames(hostA.GetSafeHwnd(), &frame, 1, 0);
    app->CloseWindow(hostA.GetSafeHwnd());
    app->OpenWindow(hostA.GetSafeHwnd());
    EXPECT_NE(app->FindWindow(hostA.GetSafeHwnd()), nullptr);
}

// The host's close works on a window that still has a frame pending, and the second close finds
// nothing. The pump lets the pending frame's event run after the window is gone, and the host
// hears nothing.
TEST_F(SandrelApp, TheHostClosingTellsNobody)
{
    Make();
    app->OpenWindow(hostA.GetSafeHwnd());
    const HWND handle = app->FindWindow(hostA.GetSafeHwnd())->GetSafeHwnd();
    const CanFrame frame = MakeFrame(0x1, {1});
    app->PostFrames(hostA.GetSafeHwnd(), &frame, 1, 0);  // pending when the window goes
    app->CloseWindow(hostA.GetSafeHwnd());
    app->CloseWindow(hostA.GetSafeHwnd());
    testsupport::Pump();
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_EQ(hostA.closedMessages, 0);
}

// Destroying the app takes its open windows with it and sends neither host the closed message.
TEST_F(SandrelApp, GoingWithWindowsOpenDestroysThemSilently)
{
    Make();
    app->OpenWindow(hostA.GetSafeHwnd());
    app->OpenWindow(hostB.GetSafeHwnd());
    const HWND a = app->FindWindow(hostA.GetSafeHwnd())->GetSafeHwnd();
    const HWND b = app->FindWindow(hostB.GetSafeHwnd())->GetSafeHwnd();
    app.reset();
    testsupport::Pump();
    EXPECT_FALSE(::IsWindow(a));
    EXPECT_FALSE(::IsWindow(b));
    EXPECT_EQ(hostA.closedMessages + hostB.closedMessages, 0);
}

struct SettingCase {
    // Becomes the instantiated test's suffix and its printed name.
    const char* name;
    const char* selection;  // null: no key
    const char* loaded;     // the library loaded at start; null none
    const char* exportText;
};

// Lets GoogleTest print a case by its name instead of its raw bytes.
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class LanguageSetting : public SandrelApp, public testing::WithParamInterface<SettingCase> {};

// The library is chosen when the app is built, before any window opens. The window then takes its
// label from whichever library is loaded, or from the built-in text when none is.
TEST_P(LanguageSetting, SelectsTheLibraryAtStart)
{
    const SettingCase& c = GetParam();
    Make(c.selection);
    for (const char* library : {"Varnel.so", "Tessup.so"})
        EXPECT_EQ(program->Loaded(library), c.loaded && std::string(c.loaded) == library) << library;
    app->OpenWindow(hostA.GetSafeHwnd());
    EXPECT_EQ(ExportText(*app->FindWindow(hostA.GetSafeHwnd())), c.exportText);
}

// Sel "0" loads Tessup.so and "1" loads Varnel.so; "2", the non-numeric "x" and a missing key load
// nothing. Every case but "1" shows the same label, so Tessup's text matches the built-in one.
INSTANTIATE_TEST_SUITE_P(Sel, LanguageSetting,
                         testing::Values(SettingCase{"zero_chinese", "0", "Tessup.so", "导出报表"},
                                         SettingCase{"one_english", "1", "Varnel.so", "Export"},
                                         SettingCase{"two_none", "2", nullptr, "导出报表"},
                                         SettingCase{"text_none", "x", nullptr, "导出报表"},
                                         SettingCase{"missing_none", nullptr, nullptr, "导出报表"}),
                         [](const auto& info) { return info.param.name; });

// SetLanguage relabels the windows already open and sets the language that later windows open in.
// Controls other than the export button are relabelled too.
TEST_F(SandrelApp, ANewLanguageRelabelsEveryWindowAndLaterOnes)
{
    Make();
    app->OpenWindow(hostA.GetSafeHwnd());
    app->OpenWindow(hostB.GetSafeHwnd());
    app->SetLanguage(LANG_ENGLISH);
    EXPECT_EQ(ExportText(*app->FindWindow(hostA.GetSafeHwnd())), "Export");
    EXPECT_EQ(ExportText(*app->FindWindow(hostB.GetSafeHwnd())), "Export");
    app->CloseWindow(hostB.GetSafeHwnd());
    app->OpenWindow(hostB.GetSafeHwnd());
    CSandrelDlg* later = app->FindWindow(hostB.GetSafeHwnd());
    EXPECT_EQ(ExportText(*later), "Export");
    EXPECT_EQ(later->GetDlgItemText(IDC_PROTOCOL_LABEL), "Protocol:");
    // After SetLanguage(5) the test expects Varnel.so to be unloaded and the open window to be
    // back on the built-in label.
    app->SetLanguage(5);
    EXPECT_FALSE(program->Loaded("Varnel.so"));
    EXPECT_EQ(ExportText(*later), "导出报表");
}

// failed and kept are the first and last lines of the message, with the file's path between them.
struct ExportFailureCase {
    const char* name;
    const char* selection;
    const char* failed;
    const char* kept;
};

void PrintTo(const ExportFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExportFailure : public SandrelApp, public testing::WithParamInterface<ExportFailureCase> {};

// As written, the export emptied the file of the part's name when it began, so that a full disk
// lost it.
TEST_P(ExportFailure, AFullDiskKeepsTheFileOfThePartsNameAndTheMessageSaysSo)
{
    const ExportFailureCase& c = GetParam();
    Make(c.selection);
    app->OpenWindow(hostA.GetSafeHwnd());
    testsupport::Pump();  // the remembered protocol loads once the window is up
    CSandrelDlg* window = app->FindWindow(hostA.GetSafeHwnd());
    ASSERT_NE(window, nullptr);
    CFrameData record(MakeFrame(0x123, {1, 2, 3}));
    // A hundred copies of a 3-byte frame make the export larger than the 100-byte limit.
    for (int i = 0; i < 100; ++i) window->m_classifiedFrames.Push(record);
    const std::string earlier = "an earlier export\r\n";
    const std::string part = program->folder.write("frames(0-65535).csv", earlier);
    std::vector<testsupport::ModalSeen> seen;
    {
        // Replies go to the modals in order: the save dialog gets frames.csv and the failure box
        // is answered Ok. Both the answers and the size limit end with the block, before the file
        // is read back.
        testsupport::ModalAnswers answers({{program->folder.file("frames.csv")}, {"", QMessageBox::Ok}});
        testsupport::FileSizeLimit fullDisk(100);
        window->SendMessage(WM_COMMAND, IDC_EXPORT);
        testsupport::Pump();
        seen = answers.seen();
    }
    // Two modals are expected: the save dialog, then the failure box whose text is checked.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, std::string(c.failed) + "\n" + part + "\n" + c.kept);
    EXPECT_EQ(testsupport::TempDir::read(part), earlier);
}

// Without a Sel key, the built-in text gives the same lines as Sel "0".
INSTANTIATE_TEST_SUITE_P(
    Languages, ExportFailure,
    testing::Values(ExportFailureCase{"chinese", "0", "导出报表失败，无法写入文件：", "已有的同名文件保持不变。"},
                    ExportFailureCase{"english", "1", "The export failed; this file could not be written:",
                                      "Any existing file of that name is kept unchanged."},
                    ExportFailureCase{"built_in", nullptr, "导出报表失败，无法写入文件：", "已有的同名文件保持不变。"}),
    [](const auto& info) { return info.param.name; });

// The window's file dialogs and boxes: at its opening, by its open command, by its export.
enum class AnalyserBox {
    // An empty remembered path makes the window ask for a protocol file as it opens.
    ProtocolDialogAtOpen,
    // The remembered path names a file that does not exist.
    LoadFailedAtOpen,
    // The open command is given a file that is not a protocol.
    LoadFailedAfterChoosing,
    // Export with no classified rows.
    NoDataToExport,
    // Export of one row to frames.csv, after which the window asks about opening the file.
    OpenQuestion
};

using AnalyserBoxCase = testsupport::ToolBoxCase<AnalyserBox>;

// Runs each box with each way the window can go while that box is up, taken from
// kEveryWayAToolWindowGoes.
class AnalyserBoxWhoseWindowGoes
    : public SandrelApp,
      public testing::WithParamInterface<std::tuple<AnalyserBoxCase, testsupport::ToolWindowGoes>> {
protected:
    // The remembered protocol the window opens on, and the answers before the box.
    std::string Remembered(AnalyserBox box) const
    {
        // An empty path makes the window ask for a protocol, and gone.dbc does not exist, so the
        // load fails at opening. The sample lets the other cases open without a box.
        switch (box) {
        case AnalyserBox::ProtocolDialogAtOpen: return "";
        case AnalyserBox::LoadFailedAtOpen: return program->folder.file("gone.dbc");
        default: return kSampleDbc;
        }
    }
    std::vector<testsupport::ModalAnswers::Reply> RepliesBefore(AnalyserBox box) const
    {
        // broken.ccp is written with text that is not XML and handed to the open dialog, while
        // OpenQuestion answers the save dialog with frames.csv. The other boxes need no earlier
        // answer.
        if (box == AnalyserBox::LoadFailedAfterChoosing) return {{program->folder.write("broken.ccp", "<not xml")}};
        if (box == AnalyserBox::OpenQuestion) return {{program->folder.file("frames.csv")}};
        return {};
    }

    // Opens the window and does what brings the box up.
    void BringUp(AnalyserBox box)
    {
        // The pump lets boxes raised at opening appear. The window may go during it, hence the
        // null check.
        app->OpenWindow(hostA.GetSafeHwnd());
        testsupport::Pump();
        CSandrelDlg* window = app->FindWindow(hostA.GetSafeHwnd());
        if (!window) return;
        // One classified row gives the export data, so it reaches the question instead of
        // reporting that there is none.
        if (box == AnalyserBox::OpenQuestion) window->m_classifiedFrames.Push(CFrameData(MakeFrame(0x123, {1, 2, 3})));
        if (box == AnalyserBox::LoadFailedAfterChoosing) window->SendMessage(WM_COMMAND, ID_OPEN_PROTOCOL);
        if (box == AnalyserBox::NoDataToExport || box == AnalyserBox::OpenQuestion)
            window->SendMessage(WM_COMMAND, IDC_EXPORT);
    }
};

// The window goes while its box is open: the box goes with it, and what waited on the box leaves
// the window and its members alone (AddressSanitizer catches a touch). As written, a remembered
// protocol that failed to load asked while the window was still being opened, where no close could
// reach it, and a protocol chosen that failed to load repainted the gone window's signal list.
TEST_P(AnalyserBoxWhoseWindowGoes, LeavesTheWindowAlone)
{
    // Make writes the sample path, and the line after overwrites it with the box's own. The first
    // modal after the earlier replies makes the window go the chosen way, and records the box's
    // text and whether the window stayed.
    const auto& [box, how] = GetParam();
    Make();
    kit::WriteProfileString(program->ConfigFile(), "PATH", "Path", Remembered(box.box));
    testsupport::ModalAnswers answers(RepliesBefore(box.box));
    testsupport::BoxSeen seen;
    answers.OnNextModal(testsupport::MakeWindowOfBoxGo(*app, hostA.GetSafeHwnd(), how, seen));
    BringUp(box.box);
    // Waits until the box has been seen, since some boxes come up only while opening pumps.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !seen.text.empty(); }));
    EXPECT_EQ(seen.text, testsupport::SeenText(box));
    EXPECT_FALSE(seen.windowStayed);
    EXPECT_EQ(app->FindWindow(hostA.GetSafeHwnd()), nullptr);
    // By this expression, one closed message is expected for ClosedAtQuit and none for any other
    // way.
    EXPECT_EQ(hostA.closedMessages, how == testsupport::ToolWindowGoes::ClosedAtQuit ? 1 : 0);
    // No modal may be left open once the window has gone.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, AnalyserBoxWhoseWindowGoes,
    testing::Combine(
        testing::Values(AnalyserBoxCase{"protocol_dialog_at_open", AnalyserBox::ProtocolDialogAtOpen, nullptr},
                        AnalyserBoxCase{"load_failed_at_open", AnalyserBox::LoadFailedAtOpen, "加载协议文件失败"},
                        AnalyserBoxCase{"load_failed_after_choosing", AnalyserBox::LoadFailedAfterChoosing,
                                        "加载协议文件失败"},
                        AnalyserBoxCase{"no_data_to_export", AnalyserBox::NoDataToExport, "数据为空"},
                        AnalyserBoxCase{"open_question", AnalyserBox::OpenQuestion, "打开导出的文件？"}),
        testing::ValuesIn(testsupport::kEveryWayAToolWindowGoes)),
    [](const auto& info) { return testsupport::ToolBoxTestName(info); });

// With English in force, a file without message definitions raises one English box naming it. The
// title then says no protocol is loaded, and the remembered path still names the sample, so the
// failed load did not overwrite it.
TEST_F(SandrelApp, AFileWithoutMessagesIsReportedInTheLanguageInForce)
{
    Make("1");
    app->OpenWindow(hostA.GetSafeHwnd());
    testsupport::Pump();  // the remembered protocol loads once the window is up
    CSandrelDlg* window = app->FindWindow(hostA.GetSafeHwnd());
    const std::string path = program->folder.write("notes.dbc", "No protocol in here.\n");
    testsupport::ModalAnswers answers;
    window->LoadProtocol(path);
    ASSERT_EQ(answers.seen().size(), 1u);
    EXPECT_EQ(answers.seen()[0].text, "The protocol file holds no message definitions:\n" + path);
    EXPECT_EQ(window->GetWindowText(), "Sandrel-No protocol file loaded");
    EXPECT_EQ(window->ReadProtocolPath(), kSampleDbc);
}

// Every text of the plug-in's own table is in both language libraries, Tessup's as the table
// has it.
TEST(SandrelTexts, BothLanguageLibrariesHoldEveryTextOfThePlugIn)
{
    // The resource table is read whole, and the regex takes each string element's numeric id and
    // its value.
    std::ifstream resources(std::string(KORVANE_SOURCE_DIR) + "/func_plugin/SandrelDLL/res/SandrelDLL.xml");
    const std::string xml{std::istreambuf_iterator<char>(resources), std::istreambuf_iterator<char>()};
    const std::regex element(R"re(<string id="(\d+)"[^>]* value="([^"]*)"/>)re");
    // Keyed by id; emplace keeps the first value when an id repeats.
    std::map<unsigned, std::string> texts;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element); it != std::sregex_iterator(); ++it)
        texts.emplace(static_cast<unsigned>(std::stoul((*it)[1])), (*it)[2]);
    // Requiring more than 30 texts catches a missing file or a regex that matches nothing, which
    // would otherwise leave the loops below with no work.
    ASSERT_GT(texts.size(), 30u);
    for (const char* file : {VARNEL_FILE, TESSUP_FILE}) {
        // Each library is opened on its own with RTLD_LOCAL and closed after its checks.
        void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto* lookup = reinterpret_cast<LangLib_GetTextFn*>(dlsym(library, kLangLibGetText));
        ASSERT_NE(lookup, nullptr) << file;
        for (const auto& [id, chinese] : texts) {
            const char* text = lookup(id);
            ASSERT_NE(text, nullptr) << file << " " << id;
            EXPECT_NE(std::string(text), "") << file << " " << id;
            // file is a const char*, so it is compared as a string against the Tessup path.
            if (file == std::string(TESSUP_FILE)) {
                EXPECT_EQ(text, chinese) << id;
            }
        }
        dlclose(library);
    }
}

// As written, a language/Varnel.so in the folder korvane was started from would run.
TEST_F(SandrelApp, LibrariesInTheCurrentFolderAreNeverLoaded)
{
    ProgramFolder planted;
    ProgramFolder bare(nullptr, false);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(planted.folder.path());
    // The app is built directly rather than through Make, so the hosts keep no app; TearDown still
    // resets it.
    app = std::make_unique<CSandrelDLLApp>(bare.Path());
    app->SetLanguage(LANG_ENGLISH);
    // Restored before the checks, so the process's folder is back whatever they report.
    std::filesystem::current_path(before);
    EXPECT_FALSE(planted.Loaded("Varnel.so"));
    EXPECT_EQ(LoadSandrelText(IDS_EXPORT), "导出报表");
}

}  // namespace
