// The language switch of a running program on the offscreen platform: the language drop-down,
// what the switch tells the device plug-ins and the host, the relabelling of the main window and
// its channel windows, and damaged language lists and files.
#include "ShellFixture.h"

#include "KorvaneView.h"
#include "LangManager.h"
#include "NestedXml.h"
#include "QtTranslations.h"
#include "TestDevicePlugin.h"
#include "name_share/XTPResourceManagerXMLEx.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <dlfcn.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using shelltest::ShellTest;

// The registry's second entry names plugdev.so, the file StartWith copies into the plugin folder,
// so GetDevice(1) is the test plug-in. The first entry's name "Pair" is what ExpectWindowsIn puts
// into each channel window's title.
constexpr const char* kRegistry = "[DEVICEINFO]\r\nCOUNT=2\r\n1=Pair|4|2|direct.so\r\n2=Plug|9|4|plugdev.so\r\n";
// A language entry's third field is the locale the switch applies, the fourth a file under the
// language folder, and the last the text the drop-down shows.
constexpr const char* kChinese = "4|2|zh_CN.UTF-8|Chinese.xml|中文";
constexpr const char* kEnglish = "9|1|en_US.UTF-8|English.xml|English";
// The toolbar action whose button holds the language menu.
constexpr UINT kLanguageMenu = 151;
// The data value of a menu action that OpenLanguageMenu leaves out, so that entry indices match
// the order of the entries in the list.
constexpr UINT kLanguagePlaceholder = 32903;
constexpr int kSendCountField = 1014;  // of the basic send pane

// Lets the posted command and the message it posts be handled.
void Settle()
{
    // Each pass handles what the previous one posted. These are a fixed number of passes, not a
    // wait on a condition.
    for (int pass = 0; pass < 3; ++pass) testsupport::Pump();
}

// Count comes from the vector's size and keys are numbered from 0. For example, Config({kChinese},
// 0) gives "[LANGUAGES]\r\nCount=1\r\n0=4|2|…\r\n[LAST]\r\nSel=0\r\n". Lists whose Count disagrees
// with their entries are written by hand in DamageCase.
std::string Config(const std::vector<std::string>& entries, int saved)
{
    std::string text = "[LANGUAGES]\r\nCount=" + std::to_string(entries.size()) + "\r\n";
    for (std::size_t i = 0; i < entries.size(); ++i) text += std::to_string(i) + "=" + entries[i] + "\r\n";
    return text + "[LAST]\r\nSel=" + std::to_string(saved) + "\r\n";
}

std::string ShippedLanguageFile(const char* name)
{
    return std::string(KORVANE_APP_DIR) + "/language/" + name;
}

// The texts of one language file, read as the program reads them.
class LanguageTexts {
public:
    // Reads the shipped file, not the test folder's copy, so the expected texts hold even when
    // StartWith copied fewer files.
    explicit LanguageTexts(const char* file) : m_manager(ShippedLanguageFile(file)) {}

    std::string String(UINT id)
    {
        std::string text;
        m_manager.LoadString(&text, id);
        return text;
    }
    std::string Caption(UINT id)
    {
        std::string description, caption;
        // Toolbar actions show only the caption part of a command string, so that part is what
        // ExpectWindowsIn compares.
        kit::SplitCommandString(String(id), description, caption);
        return caption;
    }
    std::string ControlText(UINT dialogId, UINT controlId)
    {
        // Returns an empty text when the template has no control with that id.
        for (const kit::DLGITEMTEMPLATEINFO& item : m_manager.LoadDialogTemplate(dialogId)->items)
            if (item.id == controlId) return item.caption;
        return {};
    }

private:
    CXTPResourceManagerXMLEx m_manager;
};

class LanguageTest : public ShellTest {
protected:
    // The program is shut down before the test's own handle on the host library is released. Then
    // the resource manager, Qt translations and the C locale are reset, because a switch changes
    // process-wide state that the next test would otherwise inherit.
    void TearDown() override
    {
        ShellTest::TearDown();
        if (host_) dlclose(host_);
        host_ = nullptr;
        kit::SetResourceManager(nullptr);
        korvane::InstallQtTranslations("C");
        std::setlocale(LC_ALL, "C");
    }

    // The program started on the language list with both shipped files (unless told which),
    // the recording host bound and the test device plug-in registered.
    void StartWith(const std::string& config, const std::vector<const char*>& files = {"Chinese.xml", "English.xml"})
    {
        // The list is written before Start, which reads it to choose the language in force at
        // start.
        folder.write("language/config.ini", config);
        // copy_file fails if the destination exists. Damaged.xml, written by DamagedLanguageTest
        // beforehand, is never in this list.
        for (const char* file : files) fs::copy_file(ShippedLanguageFile(file), folder.file(std::string("language/") + file));
        fs::create_directories(folder.path() / "plugin");
        fs::copy_file(DEVICE_PLUGIN_FILE, folder.file("plugin/plugdev.so"));
        Start(kRegistry);
        global->m_host.Bind(TOOL_HOST_FILE);
        // A second handle, used only to look up ToolHost_TakeCalls.
        host_ = dlopen(TOOL_HOST_FILE, RTLD_NOW);
        Settle();
        // The start has already told the plug-in its language. Clearing the log leaves only what a
        // later switch sends.
        PluginLog().languageFiles.clear();
    }

    TestPluginLog& PluginLog()
    {
        // Device 1 is the registry's second entry, the test plug-in. Its exported function returns
        // the log it keeps.
        return *reinterpret_cast<TestPlugin_LogFn*>(dlsym(global->GetDevice(1)->module, "TestPlugin_Log"))();
    }

    std::string HostCalls()
    {
        void* frame = nullptr;
        void* parameter = nullptr;
        // Both out-parameters are discarded. Only the string of calls is compared, such as "L9".
        return reinterpret_cast<const char* (*)(void**, void**)>(dlsym(host_, "ToolHost_TakeCalls"))(&frame, &parameter);
    }

    QMenu* LanguageMenu()
    {
        QToolBar* bar = MainFrame().GetToolBar().GetToolBar();
        // Finds the tool button that carries the language action and returns its drop-down menu.
        return qobject_cast<QToolButton*>(bar->widgetForAction(MainFrame().GetToolBar().FindAction(kLanguageMenu)))->menu();
    }

    // The menu's entries as it shows them when opened.
    std::vector<QAction*> OpenLanguageMenu()
    {
        QMenu* menu = LanguageMenu();
        // Offscreen, the menu is never really opened, so the signal it emits before showing is
        // raised by hand. Calling this twice in one test checks that each opening shows the list
        // once.
        emit menu->aboutToShow();
        std::vector<QAction*> entries;
        for (QAction* action : menu->actions())
            if (action->data().toUInt() != kLanguagePlaceholder) entries.push_back(action);
        return entries;
    }

    // The user picks entry index of the language menu.
    void Choose(int index)
    {
        // The index counts only real entries, in list order. The switch runs through posted
        // messages, hence Settle.
        OpenLanguageMenu()[static_cast<std::size_t>(index)]->trigger();
        Settle();
    }

    std::vector<int> Ticked()
    {
        // Every ticked entry is collected, so an expected vector of one index means exactly one
        // tick.
        std::vector<int> ticked;
        const std::vector<QAction*> entries = OpenLanguageMenu();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i]->isChecked()) ticked.push_back(static_cast<int>(i));
        return ticked;
    }

    // Status bar labels are found by object name. Pane 2 is the send-time label.
    QLabel* Pane(int index) { return MainFrame().GetMainWindow()->findChild<QLabel*>(QStringLiteral("pane%1").arg(index)); }

    void* host_ = nullptr;
};

struct SwitchCase {
    const char* name;
    int choose;
    // The host's calls expected after the choice, empty when nothing is switched.
    const char* hostCalls;
    // The language file names the plug-in logged for the switch.
    const char* pluginFiles;
    // Whether pane 2 lost the marker text set before the choice.
    bool relabelled;
    // The index expected in force and saved afterwards.
    int inForce;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class LanguageSwitchTest : public LanguageTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(LanguageSwitchTest, ChoosingAnEntry)
{
    const SwitchCase& c = GetParam();
    // Entry 2 reuses Chinese.xml under another locale. Entry 3's file is never copied. Entry 4
    // reaches outside the language folder through "..".
    StartWith(Config({kChinese, kEnglish, "4|1|zh_TW.UTF-8|Chinese.xml|Chinese (second)",
                      "9|1|en_GB.UTF-8|Missing.xml|Missing", "9|1|C|../language/English.xml|Outside"},
                     0));
    ASSERT_EQ(app->GetLanguageInForce(), 0);
    // A marker text: if the switch relabels the status bar, the marker is replaced.
    Pane(2)->setText(QStringLiteral("unchanged"));

    Choose(c.choose);

    EXPECT_EQ(HostCalls(), c.hostCalls);
    EXPECT_EQ(PluginLog().languageFiles, c.pluginFiles);
    EXPECT_EQ(Pane(2)->text() != QStringLiteral("unchanged"), c.relabelled);
    EXPECT_EQ(app->GetLanguageInForce(), c.inForce);
    // The saved selection follows the language in force.
    EXPECT_EQ(global->m_nLanguageSel, c.inForce);
    EXPECT_EQ(Ticked(), std::vector<int>{c.inForce});
}

// Choosing the entry already in force, a missing file or a path outside the folder leaves index 0
// in force and tells neither the host nor the plug-in anything.
INSTANTIATE_TEST_SUITE_P(
    Entries, LanguageSwitchTest,
    testing::Values(SwitchCase{"the_language_in_force", 0, "", "", false, 0},
                    SwitchCase{"index_1_is_english_to_the_host", 1, "L9", "English.xml", true, 1},
                    SwitchCase{"any_other_index_is_chinese_to_the_host", 2, "L4", "Chinese.xml", true, 2},
                    SwitchCase{"a_missing_file", 3, "", "", false, 0},
                    SwitchCase{"a_file_outside_the_language_folder", 4, "", "", false, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(LanguageTest, SixtyLanguagesShowOnceAtEveryOpeningAndOnlyTheFirstFiftyCanBeChosen)
{
    std::vector<std::string> entries;
    // Each label holds an "&" that the menu must show as it is.
    for (int i = 0; i < 60; ++i) entries.push_back("9|1|C|English.xml|R&D " + std::to_string(i));
    StartWith(Config(entries, 0));

    // Two openings: entries built at one opening must not add to those of the next.
    for (int opening = 0; opening < 2; ++opening) {
        const std::vector<QAction*> shown = OpenLanguageMenu();
        ASSERT_EQ(shown.size(), 60u);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // Only entries 0 to 49 can be chosen.
            EXPECT_EQ(shown[i]->isEnabled(), i < 50) << i;
            EXPECT_EQ(shown[i]->isChecked(), i == 0) << i;
            EXPECT_TRUE(QKeySequence::mnemonic(shown[i]->text()).isEmpty()) << i;  // "&" is shown, not a shortcut
            // Doubling the ampersand makes Qt draw one "&" instead of underlining a shortcut.
            EXPECT_TRUE(shown[i]->text().startsWith(QStringLiteral("R&&D"))) << i;
        }
    }
    Choose(49);
    EXPECT_EQ(app->GetLanguageInForce(), 49);
    // Entry 55 is disabled, so triggering it leaves 49 in force.
    Choose(55);
    EXPECT_EQ(app->GetLanguageInForce(), 49);
}

// What shows at start, and the entry the drop-down ticks: the saved language when its file
// loads, else the entry of the built-in (Chinese) texts.
struct StartCase {
    const char* name;
    std::vector<std::string> entries;
    int saved;
    // The language files copied into the test folder.
    std::vector<const char*> files;
    // Indices the drop-down ticks, empty when no entry is in force.
    std::vector<int> ticked;
    const char* pane2;  // the status bar's send-time label
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class LanguageAtStartTest : public LanguageTest, public testing::WithParamInterface<StartCase> {};

TEST_P(LanguageAtStartTest, TheDropDownTicksTheLanguageInForce)
{
    const StartCase& c = GetParam();
    StartWith(Config(c.entries, c.saved), c.files);
    EXPECT_EQ(Ticked(), c.ticked);
    EXPECT_EQ(Pane(2)->text().toStdString(), c.pane2);
}

// If the saved language's file does not load, the tick goes to the Chinese entry, wherever it is
// listed. With no Chinese entry listed, nothing is ticked and the built-in texts show.
INSTANTIATE_TEST_SUITE_P(
    Starts, LanguageAtStartTest,
    testing::Values(
        StartCase{"saved_file_loads", {kChinese, kEnglish}, 1, {"Chinese.xml", "English.xml"}, {1}, "Send time (s):"},
        StartCase{"saved_file_missing", {kChinese, kEnglish}, 1, {"Chinese.xml"}, {0}, "发送耗时(s):"},
        StartCase{
            "saved_file_missing_chinese_listed_second", {kEnglish, kChinese}, 0, {"Chinese.xml"}, {1}, "发送耗时(s):"},
        StartCase{"saved_index_outside_the_list",
                  {kChinese, kEnglish},
                  7,
                  {"Chinese.xml", "English.xml"},
                  {0},
                  "发送耗时(s):"},
        StartCase{"no_entry_in_the_built_in_language", {kEnglish}, 0, {}, {}, "发送耗时(s):"}),
    [](const auto& info) { return info.param.name; });

TEST_F(LanguageTest, ASavedLanguageWhoseFileIsMissingCanBeChosenOnceItIsBackAndIsKeptMeanwhile)
{
    // The saved English entry cannot load, so Chinese texts and entry 0 are in force.
    StartWith(Config({kChinese, kEnglish}, 1), {"Chinese.xml"});
    EXPECT_EQ(app->GetLanguageInForce(), 0);
    EXPECT_EQ(Ticked(), std::vector<int>{0});
    EXPECT_EQ(Pane(2)->text().toStdString(), "发送耗时(s):");

    // Once the file is back, the same entry can be chosen without a restart.
    fs::copy_file(ShippedLanguageFile("English.xml"), folder.file("language/English.xml"));
    Choose(1);
    EXPECT_EQ(app->GetLanguageInForce(), 1);
    EXPECT_EQ(Ticked(), std::vector<int>{1});
    EXPECT_EQ(HostCalls(), "L9");
}

TEST_F(LanguageTest, TheSavedSelectionIsWrittenAsReadWhenItsFileDidNotLoad)
{
    StartWith(Config({kChinese, kEnglish}, 1), {"Chinese.xml"});
    // Shutting down writes the list back. The selection saved as 1 must survive a start in which
    // entry 0 was in force.
    TearDown();
    EXPECT_NE(testsupport::TempDir::read(folder.file("language/config.ini")).find("Sel=1"), std::string::npos);
}

// The texts a user reads in the main window and a channel window, against the language file.
void ExpectWindowsIn(const char* file, CMainFrame& mainFrame, const std::vector<CKorvaneDoc*>& documents)
{
    SCOPED_TRACE(file);
    // Expected texts come from the shipped file of the language under test.
    LanguageTexts texts(file);
    const korvane::CCommandBar& bar = mainFrame.GetToolBar();
    EXPECT_EQ(bar.FindAction(32777)->text().toStdString(), texts.Caption(32777));
    EXPECT_EQ(bar.FindAction(32780)->text().toStdString(), texts.Caption(32780));
    auto* devices = qobject_cast<QToolButton*>(bar.GetToolBar()->widgetForAction(bar.FindAction(131)));
    EXPECT_EQ(devices->text().toStdString(), texts.String(61553));
    for (auto [combo, text] : {std::pair{32776u, 61448u}, std::pair{32773u, 61449u}})  // hexadecimal, actual ID
        EXPECT_EQ(qobject_cast<QComboBox*>(bar.GetToolBar()->widgetForAction(bar.FindAction(combo)))->currentText().toStdString(),
                  texts.String(text));
    for (int pane : {2, 4, 6, 8})
        EXPECT_EQ(mainFrame.GetPaneText(pane), texts.String(pane == 2 ? 61518 : pane == 4 ? 61523 : pane == 6 ? 61520 : 61522));

    char title[128];
    for (CKorvaneDoc* document : documents) {
        const ChannelDescriptor& channel = document->GetChannel();
        // The title is the language's format string filled with the device name from kRegistry and
        // the channel's device and CAN indices.
        std::snprintf(title, sizeof title, texts.String(61453).c_str(), "Pair", channel.channel.devIndex,
                      channel.channel.canIndex);
        EXPECT_EQ(document->GetFrame()->GetSubWindow()->windowTitle().toStdString(), title);
        CChildFrame& frame = *document->GetFrame();
        EXPECT_EQ(frame.GetToolBar(0).FindAction(32888)->text().toStdString(), texts.Caption(32888));
        EXPECT_EQ(frame.GetToolBar(1).FindAction(32898)->text().toStdString(), texts.Caption(32898));
        auto* deviceMenu = qobject_cast<QToolButton*>(frame.GetToolBar(0).GetToolBar()->widgetForAction(frame.GetToolBar(0).FindAction(139)));
        // The first action in the device button's menu.
        EXPECT_EQ(deviceMenu->menu()->actions().front()->text().toStdString(), texts.Caption(32895));
        EXPECT_EQ(frame.GetActiveView()->m_list.GetColumnTitle(1), texts.String(61490));
        EXPECT_EQ(frame.GetActiveView()->m_list.GetColumnTitle(7), texts.String(61497));
        EXPECT_EQ(frame.GetPane(0)->windowTitle().toStdString(), texts.String(61510));
        EXPECT_EQ(frame.GetPane(1)->windowTitle().toStdString(), texts.String(61511));
        for (UINT label : {1038u, 1041u, 1044u, 1012u})
            EXPECT_EQ(frame.m_dlgSendBase.GetDlgItemText(static_cast<int>(label)), texts.ControlText(146, label)) << label;
        for (UINT label : {1044u, 1045u, 1022u})
            EXPECT_EQ(frame.m_dlgSendAdv.GetDlgItemText(static_cast<int>(label)), texts.ControlText(147, label)) << label;
    }
}

TEST_F(LanguageTest, TwoChannelWindowsRelabelBothWaysKeepingWhatTheUserTypedAndPicked)
{
    StartWith(Config({kChinese, kEnglish}, 0));
    const std::vector<CKorvaneDoc*> documents{OpenChannel(0), OpenChannel(1)};
    CDlgSendBase& send = documents[0]->GetFrame()->m_dlgSendBase;
    auto* idEdit = send.GetDlgItemAs<QLineEdit>(1013);
    idEdit->clear();
    // Typed key by key, as a user would type it, so the check below covers text entered through
    // the widget.
    QTest::keyClicks(idEdit, QStringLiteral("1A5"));
    const std::vector<std::pair<int, int>> picks{{1007, 2}, {1008, 1}, {1009, 1}};
    // For each combo, the id and the index picked in it.
    for (auto [list, index] : picks) send.GetDlgItemAs<QComboBox>(list)->setCurrentIndex(index);
    ExpectWindowsIn("Chinese.xml", MainFrame(), documents);

    // English, then back to Chinese, so both directions are checked.
    for (int language : {1, 0}) {
        Choose(language);
        ASSERT_EQ(app->GetLanguageInForce(), language);
        ExpectWindowsIn(language == 1 ? "English.xml" : "Chinese.xml", MainFrame(), documents);
        EXPECT_EQ(idEdit->text(), QStringLiteral("1A5"));
        LanguageTexts texts(language == 1 ? "English.xml" : "Chinese.xml");
        // The picked index is kept, and its text is the current language's string for that index.
        EXPECT_EQ(send.GetDlgItemAs<QComboBox>(1007)->currentText().toStdString(), texts.String(61514));
        EXPECT_EQ(send.GetDlgItemAs<QComboBox>(1008)->currentText().toStdString(), texts.String(61505));
        EXPECT_EQ(send.GetDlgItemAs<QComboBox>(1009)->currentText().toStdString(), texts.String(61503));
    }
}

TEST_F(LanguageTest, RelabellingShowsNoWindow)
{
    StartWith(Config({kChinese, kEnglish}, 0));
    OpenChannel(0);
    // Lets the channel window finish showing before counting starts.
    Settle();
    int shown = 0;
    struct ShowCounter : QObject {
        int& count;
        explicit ShowCounter(int& c) : count(c) {}
        // Installed on the application, it sees every object's events. Only Show events of
        // top-level windows count.
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (event->type() == QEvent::Show && static_cast<QWidget*>(object)->isWindow()) ++count;
            return false;
        }
    } counter(shown);
    qApp->installEventFilter(&counter);
    Choose(1);
    qApp->removeEventFilter(&counter);
    ASSERT_EQ(app->GetLanguageInForce(), 1);
    EXPECT_EQ(shown, 0);
}

// Where a channel window's list shows its newest frame, in its viewport.
struct NewestRow {
    int height;
    int top;
    int bottom;
    int viewportHeight;

    // Whole, with no room for another whole row below it.
    bool WholeAtTheBottom() const
    {
        // The row is not cut at the top, ends inside the viewport, and the gap below it is smaller
        // than one row. For example, with rows 20 high in a 400-high viewport, bottom 399 leaves a
        // gap of 0 and passes, while bottom 370 leaves 29 and fails.
        return top >= 0 && bottom < viewportHeight && viewportHeight - 1 - bottom < height;
    }
};

void PrintTo(const NewestRow& row, std::ostream* os)
{
    *os << "rows " << row.height << " high, the newest at " << row.top << ".." << row.bottom << " of a viewport "
        << row.viewportHeight << " high";
}

NewestRow NewestRowOf(CKorvaneView& view)
{
    auto* list = qobject_cast<QTreeView*>(view.m_list.GetWidget());
    // The newest frame is the last row of the displayed buffer.
    const int newest = view.GetDisplayedBuffer().GetCount() - 1;
    const QRect row = list->visualRect(list->model()->index(newest, 0));  // after any layout that waits
    return {row.height(), row.top(), row.bottom(), list->viewport()->height()};
}

// The column titles of another language lay the list out anew; its rows are as high as before,
// though their texts (Chinese in a fallback font of a taller line, or Latin) changed meanwhile.
TEST_F(LanguageTest, AChannelListKeepsItsRowHeightAndItsNewestRowWholeAtTheBottomThroughASwitchAndBack)
{
    StartWith(Config({kChinese, kEnglish}, 0));
    // A fixed window size keeps the number of visible rows the same across runs.
    MainFrame().GetMainWindow()->resize(1000, 700);
    std::vector<CKorvaneView*> views;
    for (int canIndex : {0, 1}) {
        CKorvaneView* view = OpenChannel(canIndex, TRUE)->GetFrame()->GetActiveView();
        ASSERT_TRUE(testsupport::PumpUntil([view] { return view->IsRunning(); }));
        views.push_back(view);
    }
    CKorvaneView& receiver = *views[1];
    const auto newestAtTheBottom = [&](int frames) {
        return receiver.GetDisplayedBuffer().GetCount() == frames && NewestRowOf(receiver).WholeAtTheBottom();
    };
    // The first document is channel 0's, which sends to the receiving channel 1.
    CDlgSendBase& send = global->m_documents.front()->GetFrame()->m_dlgSendBase;
    send.SetDlgItemText(kSendCountField, "60");
    send.OnSend();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return newestAtTheBottom(60); }))
        << testing::PrintToString(NewestRowOf(receiver));
    const NewestRow before = NewestRowOf(receiver);
    // Sixty rows cannot all fit, so "whole at the bottom" means the list scrolled to follow the
    // newest frame.
    ASSERT_LT(before.viewportHeight, 60 * before.height);  // the list has scrolled

    for (int language : {1, 0}) {
        Choose(language);
        ASSERT_EQ(app->GetLanguageInForce(), language);
    }
    const NewestRow after = NewestRowOf(receiver);
    EXPECT_EQ(after.height, before.height);
    EXPECT_TRUE(after.WholeAtTheBottom()) << testing::PrintToString(after);

    // One more frame after the switches checks that following the newest row still works, at the
    // original row height.
    send.SetDlgItemText(kSendCountField, "1");
    send.OnSend();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return newestAtTheBottom(61); }))
        << testing::PrintToString(NewestRowOf(receiver));
    EXPECT_EQ(NewestRowOf(receiver).height, before.height);
}

TEST_F(LanguageTest, RetranslateLeavesControlsWithoutAnIdAlone)
{
    // One language is enough, because the check below replaces the resource manager directly.
    StartWith(Config({kChinese}, 0));
    CChildFrame& frame = *OpenChannel(0)->GetFrame();
    // Template 146 with a caption on its group box and one more label without an id.
    folder.write("language/Stray.xml",
                 "<resource CompactMode=\"1\"><dialog id=\"146\" style=\"1342177344\" position=\"0, 0, 467, 194\">"
                 "<control class=\"BUTTON\" id=\"-1\" style=\"1342177287\" caption=\"Group\" position=\"135, 0, 312, 25\"/>"
                 "<control class=\"STATIC\" id=\"1038\" style=\"1342177280\" caption=\"Mode\" position=\"10, 12, 48, 8\"/>"
                 "<control class=\"STATIC\" id=\"-1\" style=\"1342177280\" caption=\"Stray\" position=\"10, 80, 48, 8\"/>"
                 "</dialog></resource>");
    ASSERT_TRUE(kit::SetResourceManager(new CXTPResourceManagerXMLEx(folder.file("language/Stray.xml"))));
    // A control with id -1 is read as 0xFFFF, its 16-bit form. Its text before the call is the
    // reference.
    const std::string groupBefore = frame.m_dlgSendBase.GetDlgItemText(0xFFFF);
    // Retranslate takes control captions from the template by id. The expectations show that only
    // id 1038 changes, even though the template gives a caption for -1 too.
    CLangManager().Retranslate(*global, frame.m_dlgSendBase, CDlgSendBase::IDD);
    EXPECT_EQ(frame.m_dlgSendBase.GetDlgItemText(1038), "Mode");
    EXPECT_EQ(frame.m_dlgSendBase.GetDlgItemText(0xFFFF), groupBefore);
}

// A damaged list or file never ends the program; what loads is in force.
struct DamageCase {
    const char* name;
    std::string config;
    std::string file;  // written as language/Damaged.xml
    // The index expected in force, -1 for none.
    int inForce;
    const char* pane2;  // the status bar's send-time label afterwards
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedLanguageTest : public LanguageTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedLanguageTest, StartsAndShowsWhatLoaded)
{
    const DamageCase& c = GetParam();
    // Written before the start, which reads it. StartWith copies only the two shipped files.
    folder.write("language/Damaged.xml", c.file);
    StartWith(c.config);
    Settle();
    EXPECT_EQ(app->GetLanguageInForce(), c.inForce);
    EXPECT_EQ(Pane(2)->text().toStdString(), c.pane2);
    // The menu lists exactly the entries that the start parsed, even from a damaged list.
    EXPECT_EQ(OpenLanguageMenu().size(), global->m_languages.size());
}

// It defines only string 61518, pane 2's label. Every other text has to come from the built-in
// texts.
const std::string kPartialFile = "<resource CompactMode=\"1\"><string id=\"61518\" value=\"Busy (s):\"/></resource>";

// An oversized Count and an unknown locale still load entry 0. A missing section, Count 0, an
// entry without a file, a selection outside the list, and empty, malformed or deeply nested files
// leave nothing in force and the built-in label showing.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DamagedLanguageTest,
    testing::Values(
        DamageCase{"no_languages_section", "[LAST]\r\nSel=0\r\n", kPartialFile, -1, "发送耗时(s):"},
        DamageCase{"count_0", "[LANGUAGES]\r\nCount=0\r\n0=9|1|C|Damaged.xml|X\r\n", kPartialFile, -1, "发送耗时(s):"},
        DamageCase{"count_2000000000", "[LANGUAGES]\r\nCount=2000000000\r\n0=9|1|C|Damaged.xml|X\r\n", kPartialFile, 0,
                   "Busy (s):"},
        DamageCase{"entry_without_file", "[LANGUAGES]\r\nCount=1\r\n0=9|1\r\n", kPartialFile, -1, "发送耗时(s):"},
        DamageCase{"unknown_locale", "[LANGUAGES]\r\nCount=1\r\n0=9|1|xx_YY.NOPE|Damaged.xml|X\r\n", kPartialFile, 0,
                   "Busy (s):"},
        DamageCase{"selection_outside_list", "[LANGUAGES]\r\nCount=1\r\n0=9|1|C|Damaged.xml|X\r\n[LAST]\r\nSel=7\r\n",
                   kPartialFile, -1, "发送耗时(s):"},
        DamageCase{"empty_file", "[LANGUAGES]\r\nCount=1\r\n0=9|1|C|Damaged.xml|X\r\n", "", -1, "发送耗时(s):"},
        DamageCase{"file_not_well_formed", "[LANGUAGES]\r\nCount=1\r\n0=9|1|C|Damaged.xml|X\r\n",
                   "<resource><string id=\"1\"", -1, "发送耗时(s):"},
        DamageCase{"file_nested_deep_behind_a_comment", "[LANGUAGES]\r\nCount=1\r\n0=9|1|C|Damaged.xml|X\r\n",
                   testsupport::NestedBehindAComment(), -1, "发送耗时(s):"}),
    [](const auto& info) { return info.param.name; });

TEST_F(LanguageTest, AFileLackingIdsFallsBackToTheBuiltInTexts)
{
    folder.write("language/Damaged.xml", kPartialFile);
    StartWith("[LANGUAGES]\r\nCount=1\r\n0=9|1|C|Damaged.xml|X\r\n");
    Settle();
    // Pane 2's text comes from the file, and pane 4, which the file lacks, falls back to the
    // built-in Chinese.
    EXPECT_EQ(Pane(2)->text().toStdString(), "Busy (s):");
    EXPECT_EQ(Pane(4)->text().toStdString(), "发送帧数:");
}

// A locale whose decimal mark is a comma, compiled into the test's folder; empty when the
// system cannot compile one.
std::string CommaDecimalLocale(const testsupport::TempDir& folder)
{
    const std::string locales = folder.file("locales");
    fs::create_directories(locales);
    // Compiles a locale into the test folder, so the system's own locales are not needed.
    const std::string command = "localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8 >/dev/null 2>&1";
    // localedef can exit non-zero after only warnings while still writing the locale, so the
    // compiled output decides.
    if (std::system(command.c_str()) != 0 && !fs::exists(locales + "/de_DE.UTF-8")) return {};
    // Makes setlocale look for locales in the folder where this one was compiled.
    setenv("LOCPATH", locales.c_str(), 1);
    return "de_DE.UTF-8";
}

TEST_F(LanguageTest, NumbersKeepTheirFormUnderTheLocaleOfTheLanguage)
{
    const std::string locale = CommaDecimalLocale(folder);
    if (locale.empty()) GTEST_SKIP() << "localedef cannot compile de_DE here";
    StartWith(Config({kChinese, "9|1|" + locale + "|English.xml|English"}, 0));
    OpenChannel(0);
    Choose(1);
    ASSERT_EQ(app->GetLanguageInForce(), 1);
    // LOCPATH is only needed for the switch's setlocale, so it is cleared before the checks.
    unsetenv("LOCPATH");
    ASSERT_STREQ(std::setlocale(LC_MONETARY, nullptr), locale.c_str());  // the language's locale is in force

    // 1500 ms is shown as seconds with three decimals: "1.500", with a dot, not "1,500".
    global->m_documents.front()->GetChannel().sendDurationMs = 1500;
    MainFrame().UpdateStatusBar();
    EXPECT_EQ(MainFrame().GetPaneText(3), "1.500");
    // strtod and printf follow LC_NUMERIC, so these checks pass only if the switch left the
    // numeric category out of the language's locale.
    EXPECT_DOUBLE_EQ(std::strtod("33.3", nullptr), 33.3);
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.1f", 33.3);
    EXPECT_STREQ(printed, "33.3");
}

}  // namespace
