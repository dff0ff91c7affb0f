// The command-bar state: its defaults from the resources, its round trip through the profile,
// and what a damaged, foreign or hostile profile leaves standing; the keys that cannot be
// shortcuts.
#include "CommandBarState.h"
#include "QtApp.h"
#include "Resources.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using korvane::CCommandBarState;
using korvane::CShortcutTable;
using korvane::KeyVerdict;
using korvane::ToolBarItem;
using korvane::ToolBarLayout;

// kNextPane takes its id from the library, while the other three are raw command ids that also
// appear in the expected layouts and profile texts below. A profile entry such as "32892:F9"
// therefore binds kSave.
constexpr UINT kNextPane = korvane::ID_NEXT_PANE;
constexpr UINT kSave = 32892;
constexpr UINT kClose = 32890;
constexpr UINT kStart = 32888;

// F6 is the only shortcut a fresh state holds, bound to kNextPane; Ctrl+Shift+S is both assigned
// in the round trip and expected to be judged usable.
const QKeyCombination kF6(Qt::Key_F6);
const QKeyCombination kCtrlShiftS(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S);

class CommandBarStateTest : public testing::Test {
protected:
    // Runs once, before any fixture of this suite or of DamagedProfileTest is built, so every
    // test's catalog and state are made with the application and resources already in place.
    static void SetUpTestSuite()
    {
        testsupport::App();
        LoadKorvaneResources();
    }

    // The state as a fresh start reads it from a profile holding text.
    CCommandBarState Loaded(const std::string& text)
    {
        // The text goes through folder.write, whose result Load takes as the path to read, so
        // every call reads a profile of its own.
        CCommandBarState state(catalog);
        state.Load(folder.write("Korvane.conf", text));
        return state;
    }

    // A default catalog that every state in one test shares, including the fresh state built for
    // comparison in the damaged-profile test.
    korvane::CCommandCatalog catalog;
    testsupport::TempDir folder;
};

// The expected layouts are listed item by item, zeros included. The main toolbar is checked only
// by its count of 15.
TEST_F(CommandBarStateTest, DefaultsAreTheToolbarResourcesAndF6ForTheNextPane)
{
    const CCommandBarState state(catalog);
    EXPECT_EQ(state.toolBars.at(korvane::kChannelToolBar),
              korvane::LayoutOf({32887, 0, 32888, 32889, 32890, 0, 32891, 32902, 32892, 0, 139}));
    EXPECT_EQ(state.toolBars.at(korvane::kChannelViewBar),
              korvane::LayoutOf({144, 32898, 32901, 32916, 32931, 32932, 32934, 32935, 32937}));
    EXPECT_EQ(state.toolBars.at(korvane::kMainToolBar).size(), 15u);
    ASSERT_EQ(state.shortcuts.Entries().size(), 1u);
    EXPECT_EQ(state.shortcuts.CommandOf(kF6), kNextPane);
    EXPECT_EQ(state.options, korvane::CommandBarOptions{});
    EXPECT_EQ(state.mainToolBarArea, Qt::TopToolBarArea);
}

// The saved values differ from every default. The first menu caption holds a comma, a colon, a
// percent sign and non-ASCII text, the same characters the profile texts use between items, in
// menu entries and as escapes. The second menu has no commands, and the main toolbar is emptied.
TEST_F(CommandBarStateTest, EverythingSavedComesBack)
{
    CCommandBarState saved(catalog);
    saved.options = {false, false, true};
    saved.toolBars[korvane::kChannelToolBar] = {ToolBarItem::Command(kSave), ToolBarItem::Separator(),
                                                ToolBarItem::UserMenu("常用, 命令: 100%", {kStart, kClose}),
                                                ToolBarItem::UserMenu("Empty")};
    saved.toolBars[korvane::kMainToolBar] = {};
    saved.shortcuts.Assign(kCtrlShiftS, kSave);
    saved.shortcuts.Assign(QKeyCombination(Qt::ControlModifier, Qt::Key_Comma), kClose);
    // F6 is removed, so the compared tables show that a removed default key stays removed after
    // loading.
    saved.shortcuts.Remove(kF6);
    saved.mainToolBarArea = Qt::LeftToolBarArea;
    // The path runs through nested folders and holds spaces; ASSERT_TRUE stops the test if Save
    // reports failure, rather than loading a file that was never written.
    const std::string path = folder.file("config/Local AppWizard-Generated Applications/Korvane.conf");
    ASSERT_TRUE(saved.Save(path));

    CCommandBarState loaded(catalog);
    loaded.Load(path);
    EXPECT_EQ(loaded.options, saved.options);
    EXPECT_EQ(loaded.toolBars, saved.toolBars);
    EXPECT_EQ(loaded.shortcuts, saved.shortcuts);
    EXPECT_EQ(loaded.mainToolBarArea, Qt::LeftToolBarArea);
}

// A profile and, for each piece, what a start makes of it.
struct DamageCase {
    const char* name;
    std::string profile;
    std::vector<UINT> channelToolBar;  // empty: the default
    // The whole shortcut table expected after loading. Unlike channelToolBar, an empty list here
    // means no shortcuts at all.
    std::vector<std::pair<QKeyCombination, UINT>> keys;
    // Only the "option_read" case expects false.
    bool showToolTips = true;
};

// Lets gtest name a failing case by its name rather than printing the struct's bytes.
void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::vector<UINT> kDefaultChannelBar = {32887, 0, 32888, 32889, 32890, 0, 32891, 32902, 32892, 0, 139};
// Without this exact section and Version=1 line, the whole profile is ignored: "no_version"
// carries ShowToolTips=0, yet tooltips stay on.
const std::string kHeader = "[CommandBars]\r\nVersion=1\r\n";

class DamagedProfileTest : public CommandBarStateTest, public testing::WithParamInterface<DamageCase> {};

// Each piece is checked separately, so a case can show one piece read while another falls back. No
// profile has a key for the main toolbar, so it must always match a fresh default state.
TEST_P(DamagedProfileTest, LeavesTheDefaultsWhereItCannotBeRead)
{
    const DamageCase& c = GetParam();
    const CCommandBarState state = Loaded(c.profile);
    EXPECT_EQ(state.toolBars.at(korvane::kChannelToolBar),
              korvane::LayoutOf(c.channelToolBar.empty() ? kDefaultChannelBar : c.channelToolBar));
    // The expected table starts empty and gets only c.keys, so a case listing just F6 also asserts
    // that nothing else was bound.
    CShortcutTable keys;
    for (const auto& [key, command] : c.keys) keys.Assign(key, command);
    EXPECT_EQ(state.shortcuts, keys);
    EXPECT_EQ(state.options.showToolTips, c.showToolTips);
    EXPECT_EQ(state.toolBars.at(korvane::kMainToolBar), CCommandBarState(catalog).toolBars.at(korvane::kMainToolBar));
}

// One bad item discards a whole value, not just that item. "garbage_items" keeps the default bar
// because of "zz", and "unreadable_key" drops even its valid Ctrl+Shift+S. Unknown or main-frame
// commands and duplicates are skipped instead: 32888,40000,32778,0,32888,32889 loads as {32888, 0,
// 32889}. In "keys_of_unknown_commands_or_reserved", %2B stands for '+'. Only 32892:Ctrl+Shift+S
// survives there, since Alt+F4 and Tab are reserved.
INSTANTIATE_TEST_SUITE_P(
    Profiles, DamagedProfileTest,
    testing::Values(
        DamageCase{"toolbar_layout_of_the_earlier_form",
                   "[General]\nCommandBars=@ByteArray(\\0\\0\\0\\xff)\n",
                   {},
                   {{kF6, kNextPane}}},
        DamageCase{"no_version", "[CommandBars]\r\nToolBar138=32888\r\nShowToolTips=0\r\n", {}, {{kF6, kNextPane}}},
        DamageCase{"other_version", "[CommandBars]\r\nVersion=2\r\nToolBar138=32888\r\n", {}, {{kF6, kNextPane}}},
        DamageCase{
            "garbage_file", std::string("\x00\xff\x1b[CommandBars\x80\r\n=\x01\x02", 16), {}, {{kF6, kNextPane}}},
        DamageCase{"garbage_items",
                   kHeader + "ToolBar138=32888,zz,32889\r\nShortcuts=32892;Ctrl+S\r\n",
                   {},
                   {{kF6, kNextPane}}},
        DamageCase{"truncated_menu_item", kHeader + "ToolBar138=32888,menu:%E6%96%B0:328x\r\n", {}, {{kF6, kNextPane}}},
        DamageCase{"id_beyond_the_range", kHeader + "ToolBar138=32888,99999999999\r\n", {}, {{kF6, kNextPane}}},
        DamageCase{"commands_that_are_gone_or_of_the_main_frame",
                   kHeader + "ToolBar138=32888,40000,32778,0,32888,32889\r\n",
                   {32888, 0, 32889},
                   {{kF6, kNextPane}}},
        DamageCase{"overlong_value", kHeader + "ToolBar138=" + std::string(9000, '0') + "\r\n", {}, {{kF6, kNextPane}}},
        DamageCase{"too_many_items",
                   kHeader + "ToolBar138=0" +
                       [] {
                           // Three hundred ",0" after the first 0 make 301 items. That list is
                           // refused and leaves the default bar, as does the 9000-character value
                           // above it.
                           std::string more;
                           for (int i = 0; i < 300; ++i) more += ",0";
                           return more;
                       }() +
                       "\r\n",
                   {},
                   {{kF6, kNextPane}}},
        DamageCase{"unreadable_option", kHeader + "ShowToolTips=off\r\n", {}, {{kF6, kNextPane}}},
        DamageCase{"option_read", kHeader + "ShowToolTips=0\r\n", {}, {{kF6, kNextPane}}, false},
        DamageCase{"keys_of_unknown_commands_or_reserved",
                   kHeader + "Shortcuts=57680:F6,40000:F7,32892:Alt%2BF4,32888:Tab,32892:Ctrl%2BShift%2BS\r\n",
                   {},
                   {{kF6, kNextPane}, {kCtrlShiftS, kSave}}},
        DamageCase{"a_key_bound_twice_keeps_its_default",
                   kHeader + "Shortcuts=32892:F6,32888:F6,32889:Ctrl%2BS,32890:Ctrl%2BS,32892:F9\r\n",
                   {},
                   {{kF6, kNextPane}, {QKeyCombination(Qt::Key_F9), kSave}}},
        DamageCase{
            "unreadable_key", kHeader + "Shortcuts=32892:Ctrl%2BShift%2BS,32888:Ctrl\r\n", {}, {{kF6, kNextPane}}},
        DamageCase{"truncated_key", kHeader + "Shortcuts=32892:Ctrl%2BShift%2BS,32888:Ctrl%2", {}, {{kF6, kNextPane}}},
        DamageCase{"menu_caption_cut_inside_a_character",
                   kHeader + "ToolBar138=32888,menu:%E6%96:32889\r\n",
                   {},
                   {{kF6, kNextPane}}},
        DamageCase{"every_key_removed", kHeader + "Shortcuts=\r\n", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// One key combination and the verdict CheckShortcutKey must give for it.
struct KeyCase {
    const char* name;
    QKeyCombination key;
    KeyVerdict verdict;
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

class ShortcutKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(ShortcutKeyTest, RefusesModifiersAloneAndTheKeysOfTheDesktopAndQt)
{
    EXPECT_EQ(korvane::CheckShortcutKey(GetParam().key), GetParam().verdict);
}

// A modifier key counts as alone even when its own modifier flag is set, as in Shift+Alt with Alt.
// Alt+X is usable while Alt+F4 is reserved, so reservation depends on the whole combination, not
// on the modifier.
INSTANTIATE_TEST_SUITE_P(
    Keys, ShortcutKeyTest,
    testing::Values(KeyCase{"ctrl_alone", QKeyCombination(Qt::ControlModifier, Qt::Key_Control),
                            KeyVerdict::ModifierOnly},
                    KeyCase{"shift_alt_alone", QKeyCombination(Qt::ShiftModifier | Qt::AltModifier, Qt::Key_Alt),
                            KeyVerdict::ModifierOnly},
                    KeyCase{"tab", QKeyCombination(Qt::Key_Tab), KeyVerdict::Reserved},
                    KeyCase{"ctrl_tab", QKeyCombination(Qt::ControlModifier, Qt::Key_Tab), KeyVerdict::Reserved},
                    KeyCase{"escape", QKeyCombination(Qt::Key_Escape), KeyVerdict::Reserved},
                    KeyCase{"enter", QKeyCombination(Qt::Key_Return), KeyVerdict::Reserved},
                    KeyCase{"alt_f4", QKeyCombination(Qt::AltModifier, Qt::Key_F4), KeyVerdict::Reserved},
                    KeyCase{"super_e", QKeyCombination(Qt::MetaModifier, Qt::Key_E), KeyVerdict::Reserved},
                    KeyCase{"ctrl_alt_f2", QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F2),
                            KeyVerdict::Reserved},
                    KeyCase{"ctrl_alt_delete", QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Delete),
                            KeyVerdict::Reserved},
                    KeyCase{"f6", kF6, KeyVerdict::Usable}, KeyCase{"ctrl_shift_s", kCtrlShiftS, KeyVerdict::Usable},
                    KeyCase{"alt_x", QKeyCombination(Qt::AltModifier, Qt::Key_X), KeyVerdict::Usable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyTextTest, NamesModifiersAloneAndFullCombinations)
{
    // A plain TEST has no fixture, so it creates the application itself.
    testsupport::App();
    // A bare modifier key is named by its modifiers alone, with no trailing key name.
    EXPECT_EQ(korvane::KeyText(QKeyCombination(Qt::ControlModifier, Qt::Key_Control)), "Ctrl");
    EXPECT_EQ(korvane::KeyText(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Shift)), "Ctrl+Shift");
    // X11 leaves the modifier being pressed out of the event's modifiers.
    EXPECT_EQ(korvane::KeyText(QKeyCombination(Qt::Key_Control)), "Ctrl");
    EXPECT_EQ(korvane::KeyText(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S)), "Ctrl+Shift+S");
}

}  // namespace
