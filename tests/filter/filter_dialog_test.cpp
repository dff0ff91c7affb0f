// The acceptance-filter dialog driven offscreen: modes, the submitted identifier, custom code
// and mask, OK, and the calculator button.
#include "FilterDialogFixture.h"
#include "FilterNumbers.h"
#include "TempDir.h"

#include <QComboBox>
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>

namespace {

using filtertest::Caption;
using filtertest::Choose;
using filtertest::Click;
using filtertest::ClickCell;
using filtertest::CodeAndMask;

// Index of the entry currently shown by the drop-down list listId.
int Selection(const CDlgCANFilter& dialog, int listId)
{
    return dialog.GetDlgItemAs<QComboBox>(listId)->currentIndex();
}

bool Writable(const CDlgCANFilter& dialog, int editId)
{
    return !dialog.GetDlgItemAs<QLineEdit>(editId)->isReadOnly();
}

// Reads isHidden rather than isVisible, so the answer does not depend on whether the dialog itself
// is shown.
bool Shown(const CDlgCANFilter& dialog, int id)
{
    return !dialog.GetDlgItem(id)->isHidden();
}

// The single-identifier controls: label, edit and button shown together.
bool SingleIdShown(const CDlgCANFilter& dialog)
{
    const bool shown = Shown(dialog, IDC_FILTER_ID);
    EXPECT_EQ(Shown(dialog, IDC_FILTER_ID_LABEL), shown);
    EXPECT_EQ(Shown(dialog, IDC_FILTER_SUBMIT), shown);
    return shown;
}

// Each call to Open replaces the fixture's dialog, so each loop pass below starts on a fresh
// dialog.
class FilterDialogTest : public filtertest::FilterDialogFixture {
protected:
    // Mode mode with the identifier typed and submitted.
    CDlgCANFilter& Submit(int mode, const std::string& typed)
    {
        CDlgCANFilter& opened = OpenInMode(mode);
        opened.SetDlgItemText(IDC_FILTER_ID, typed);
        Click(opened, IDC_FILTER_SUBMIT);
        return opened;
    }
};

// The window title, the ten modes and the two type lists come from the program's resource
// template. The defaults are mode 0, a single filter, standard frames and the all-open pair
// 00000000/FFFFFFFF, with the grid disabled but visible.
TEST_F(FilterDialogTest, OpensOnTheDefaultsReceivingEverything)
{
    CDlgCANFilter& dialog = Open();
    EXPECT_EQ(dialog.GetWindowText(), "滤波设置");
    auto* modes = dialog.GetDlgItemAs<QComboBox>(IDC_FILTER_MODE);
    ASSERT_EQ(modes->count(), 10);
    EXPECT_EQ(modes->itemText(0).toStdString(), "接收所有数据");
    EXPECT_EQ(modes->itemText(9).toStdString(), "扩展帧 双滤波 (仅含部分ID, 自由设定)");
    auto* types = dialog.GetDlgItemAs<QComboBox>(IDC_FILTER_TYPE);
    auto* frames = dialog.GetDlgItemAs<QComboBox>(IDC_FILTER_FRAME_TYPE);
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0).toStdString(), "双滤波");
    EXPECT_EQ(types->itemText(1).toStdString(), "单滤波");
    EXPECT_EQ(frames->itemText(0).toStdString(), "标准帧");
    EXPECT_EQ(frames->itemText(1).toStdString(), "扩展帧");
    EXPECT_EQ(Selection(dialog, IDC_FILTER_MODE), 0);
    EXPECT_EQ(Selection(dialog, IDC_FILTER_TYPE), 1);
    EXPECT_EQ(Selection(dialog, IDC_FILTER_FRAME_TYPE), 0);
    EXPECT_EQ(CodeAndMask(dialog), "00000000/FFFFFFFF");
    EXPECT_FALSE(Writable(dialog, IDC_FILTER_CODE));
    EXPECT_FALSE(types->isEnabled());
    EXPECT_TRUE(modes->isEnabled());
    EXPECT_FALSE(Grid().isEnabled());
    EXPECT_TRUE(Grid().isVisibleTo(dialog.GetWidget()));
    EXPECT_FALSE(SingleIdShown(dialog));
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_FILTER_CUSTOM), BST_UNCHECKED);
}

// filterType and frameType are list indices: type 0 is dual and 1 single, frame 0 is standard and
// 1 extended.
struct ModeCase {
    int mode;
    int filterType;
    int frameType;
    bool gridEnabled;
    bool singleId;
};

// Mode 3 is skipped here because choosing the mode already selected keeps the bits (see the next
// test).
TEST_F(FilterDialogTest, ChoosingAModeSetsItsTypesAndOpensEveryBit)
{
    const ModeCase cases[] = {
        {0, 1, 0, false, false}, {1, 1, 0, false, true}, {2, 1, 1, false, true}, {4, 1, 0, true, false},
        {5, 0, 0, true, false},  {6, 0, 0, true, false}, {7, 1, 1, true, false},  {8, 1, 1, true, false},
        {9, 0, 1, true, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        CDlgCANFilter& dialog = OpenInMode(3);
        // In mode 3, item 12 of filter 1 is ID.00, which sits at bit 21. One click sets code
        // 0x00200000 and clears the same bit of the mask, giving 0xFFDFFFFF.
        ClickCell(Grid(), 1, 12);
        ASSERT_EQ(CodeAndMask(dialog), "00200000/FFDFFFFF");
        // Choosing any other mode resets the pair to all open and every button back to "X", and
        // sets the type lists the mode implies.
        Choose(dialog, IDC_FILTER_MODE, c.mode);
        EXPECT_EQ(Selection(dialog, IDC_FILTER_TYPE), c.filterType);
        EXPECT_EQ(Selection(dialog, IDC_FILTER_FRAME_TYPE), c.frameType);
        EXPECT_EQ(CodeAndMask(dialog), "00000000/FFFFFFFF");
        EXPECT_EQ(Grid().isEnabled(), c.gridEnabled);
        EXPECT_EQ(SingleIdShown(dialog), c.singleId);
        EXPECT_EQ(dialog.GetFilterState().mode, c.mode);
        EXPECT_EQ(Caption(Grid(), 1, 1), "X");
    }
}

TEST_F(FilterDialogTest, ChoosingTheSameModeAgainKeepsTheBits)
{
    CDlgCANFilter& dialog = OpenInMode(3);
    ClickCell(Grid(), 1, 12);
    Choose(dialog, IDC_FILTER_MODE, 3);
    EXPECT_EQ(CodeAndMask(dialog), "00200000/FFDFFFFF");
    EXPECT_EQ(Caption(Grid(), 1, 12), "1");
}

struct SubmitCase {
    int mode;
    const char* typed;
    const char* codeAndMask;
    int32_t singleId;
};

// Mode 1 shifts the identifier left by 21 and opens the low 21 bits: 0x123 becomes 0x24600000.
// Mode 2 shifts by 3 and opens 3 bits: 0x1ABCDEF becomes 0x0D5E6F78. Leading hex digits are read,
// "0x" and spaces are allowed, and "12G4" stops at 0x12. Values above 0x7FF (or 0x1FFFFFFF) clamp
// to it: "800" gives 0xFFE00000. A minus sign, bit 31 set or nine or more significant digits give
// 0, but leading zeros do not count.
TEST_F(FilterDialogTest, ASubmittedIdentifierIsReceivedAlone)
{
    const std::string hundredDigits(100, '1');
    const SubmitCase cases[] = {
        {1, "123", "24600000/001FFFFF", 0x123},
        {1, " 0x123 ", "24600000/001FFFFF", 0x123},
        {1, "800", "FFE00000/001FFFFF", 0x7FF},
        {1, "7ff", "FFE00000/001FFFFF", 0x7FF},
        {1, "12G4", "02400000/001FFFFF", 0x12},
        {1, "-5", "00000000/001FFFFF", 0},
        {1, "80000000", "00000000/001FFFFF", 0},
        {1, "100000123", "00000000/001FFFFF", 0},  // nine digits: not cut to 0x123
        {1, hundredDigits.c_str(), "00000000/001FFFFF", 0},
        {1, "0000000000123", "24600000/001FFFFF", 0x123},
        {2, "1ABCDEF", "0D5E6F78/00000007", 0x1ABCDEF},
        {2, "FFFFFFFF", "00000000/00000007", 0},
        {2, "20000000", "FFFFFFF8/00000007", 0x1FFFFFFF},
        {2, "0x", "00000000/00000007", 0},
    };
    for (const SubmitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " typed " << c.typed);
        CDlgCANFilter& dialog = Submit(c.mode, c.typed);
        EXPECT_EQ(CodeAndMask(dialog), c.codeAndMask);
        EXPECT_EQ(dialog.GetFilterState().singleId, c.singleId);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_FILTER_ID), c.typed);  // the user's text stays
        uint32_t code = 0, mask = 0;
        // The mask opens the low bits, so the code has zeros there and the grid's code matches
        // accCode exactly.
        Grid().GetBits(&code, &mask);
        EXPECT_EQ(code, dialog.GetFilterState().accCode);
    }
}

// Text that yields no hex digit leaves the earlier submission of 0x123 untouched, in the fields
// and in the state alike.
TEST_F(FilterDialogTest, AnIdentifierWithoutDigitsSubmitsNothing)
{
    for (const char* typed : {"", "   ", "xyz", "-", "x12"}) {
        SCOPED_TRACE(typed);
        CDlgCANFilter& dialog = Submit(1, "123");
        dialog.SetDlgItemText(IDC_FILTER_ID, typed);
        Click(dialog, IDC_FILTER_SUBMIT);
        EXPECT_EQ(CodeAndMask(dialog), "24600000/001FFFFF");
        EXPECT_EQ(dialog.GetFilterState().accCode, 0x24600000u);
        EXPECT_EQ(dialog.GetFilterState().singleId, 0x123);
    }
}

// Reopening on a mode 1 state writes the identifier back into its edit and the bits into the grid.
// ID.10 of 0x123 is 0 and ID.00 is 1.
TEST_F(FilterDialogTest, ReopeningShowsTheIdentifierOfModeOneOnly)
{
    Submit(1, "123");
    dialog->OnOK();
    const FilterState standardState = dialog->GetFilterState();
    CDlgCANFilter& standard = Open(standardState);
    EXPECT_EQ(standard.GetDlgItemText(IDC_FILTER_ID), "123");
    EXPECT_EQ(CodeAndMask(standard), "24600000/001FFFFF");
    EXPECT_EQ(Caption(Grid(), 1, 1), "0");  // ID.10 of 0x123
    EXPECT_EQ(Caption(Grid(), 1, 12), "1");

    Submit(2, "1ABCDEF");
    dialog->OnOK();
    const FilterState extendedState = dialog->GetFilterState();
    // A mode 2 state keeps singleId, yet the edit stays empty.
    CDlgCANFilter& extended = Open(extendedState);
    EXPECT_EQ(extended.GetFilterState().singleId, 0x1ABCDEF);
    EXPECT_EQ(extended.GetDlgItemText(IDC_FILTER_ID), "");
    EXPECT_EQ(CodeAndMask(extended), "0D5E6F78/00000007");
}

// Mode 3 sets singleId to kNoSingleId, so coming back to mode 1 shows an empty edit.
TEST_F(FilterDialogTest, LeavingTheSingleIdentifierModesForgetsTheIdentifier)
{
    CDlgCANFilter& dialog = Submit(1, "123");
    Choose(dialog, IDC_FILTER_MODE, 3);
    EXPECT_EQ(dialog.GetFilterState().singleId, FilterState::kNoSingleId);
    Choose(dialog, IDC_FILTER_MODE, 1);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_FILTER_ID), "");
}

struct CustomCase {
    int filterType;
    int frameType;
    int mode;
};

// Custom mode derives the mode from the two type lists: single standard gives 4, dual standard 6,
// single extended 8 and dual extended 9. From mode 5, turning custom on picks 6. The mode list and
// grid are disabled while code and mask become writable.
TEST_F(FilterDialogTest, CustomModeFollowsTheTypeLists)
{
    const CustomCase cases[] = {{1, 0, 4}, {0, 0, 6}, {1, 1, 8}, {0, 1, 9}};
    CDlgCANFilter& dialog = OpenInMode(5);
    Click(dialog, IDC_FILTER_CUSTOM);
    ASSERT_EQ(dialog.IsDlgButtonChecked(IDC_FILTER_CUSTOM), BST_CHECKED);
    EXPECT_EQ(Selection(dialog, IDC_FILTER_MODE), 6);  // dual, standard
    EXPECT_FALSE(dialog.GetDlgItem(IDC_FILTER_MODE)->isEnabled());
    EXPECT_FALSE(Grid().isEnabled());
    EXPECT_TRUE(Writable(dialog, IDC_FILTER_CODE));
    EXPECT_TRUE(Writable(dialog, IDC_FILTER_MASK));
    for (const CustomCase& c : cases) {
        SCOPED_TRACE(c.mode);
        Choose(dialog, IDC_FILTER_TYPE, c.filterType);
        Choose(dialog, IDC_FILTER_FRAME_TYPE, c.frameType);
        EXPECT_EQ(Selection(dialog, IDC_FILTER_MODE), c.mode);
        EXPECT_EQ(dialog.GetFilterState().mode, c.mode);
        EXPECT_FALSE(Grid().isEnabled());
        EXPECT_EQ(CodeAndMask(dialog), "00000000/FFFFFFFF");  // the type lists keep code and mask
    }
}

// Mode 9 shows all 32 bits. Code 0x12345678 has bit 31 clear and bit 28 set. Mask 0x0000FFFF opens
// bits 15 to 0, which covers filter 2's first column (bit 15), so that button shows "X".
TEST_F(FilterDialogTest, TypedCodeAndMaskShowInTheGridOnEveryChange)
{
    FilterState state;
    state.mode = 9;
    state.filterType = FilterState::kDualFilter;
    state.frameType = FilterState::kExtendedFrames;
    state.custom = TRUE;
    state.accCode = 0x12345678;
    state.accMask = 0x0000FFFF;
    CDlgCANFilter& dialog = Open(state);
    EXPECT_EQ(CodeAndMask(dialog), "12345678/0000FFFF");
    EXPECT_EQ(Caption(Grid(), 1, 1), "0");  // ID.28 of filter 1: bit 31 of the code
    EXPECT_EQ(Caption(Grid(), 1, 4), "1");  // bit 28
    EXPECT_EQ(Caption(Grid(), 2, 1), "X");

    struct Typed {
        const char* code;
        const char* mask;
        uint32_t accCode;
        uint32_t accMask;
    };
    // An entry is applied only when it parses. Empty text keeps the value, and nine digits keep
    // the old code while "0x0" still sets the mask to 0. The grid reads open bits back as 0, which
    // is why the code is compared as accCode & ~accMask.
    const Typed typed[] = {
        {"8", "0", 0x8, 0x0},
        {"80000000", "7FFFFFFF", 0x80000000, 0x7FFFFFFF},
        {"", "", 0x80000000, 0x7FFFFFFF},                   // no digits: the values stay
        {"123456789", "0x0", 0x80000000, 0x0},              // nine digits: the code stays
        {" 0xffffffff ", "FFFF0000", 0xFFFFFFFF, 0xFFFF0000},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(testing::Message() << t.code << "/" << t.mask);
        dialog.SetDlgItemText(IDC_FILTER_CODE, t.code);
        dialog.SetDlgItemText(IDC_FILTER_MASK, t.mask);
        EXPECT_EQ(dialog.GetFilterState().accCode, t.accCode);
        EXPECT_EQ(dialog.GetFilterState().accMask, t.accMask);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_FILTER_CODE), t.code);  // the user's text stays
        uint32_t code = 0, mask = 0;
        Grid().GetBits(&code, &mask);
        EXPECT_EQ(mask, t.accMask);  // mode 9 shows all 32 bits
        EXPECT_EQ(code, t.accCode & ~t.accMask);
    }
}

// Outside custom mode the code and mask edits are read-only for the state: typing leaves
// 00000000/FFFFFFFF and the grid unchanged.
TEST_F(FilterDialogTest, OutsideCustomModeTypingChangesNothing)
{
    CDlgCANFilter& dialog = OpenInMode(3);
    dialog.SetDlgItemText(IDC_FILTER_CODE, "FFFFFFFF");
    dialog.SetDlgItemText(IDC_FILTER_MASK, "0");
    EXPECT_EQ(dialog.GetFilterState().accCode, 0u);
    EXPECT_EQ(dialog.GetFilterState().accMask, 0xFFFFFFFFu);
    EXPECT_EQ(Caption(Grid(), 1, 1), "X");
}

// Turning custom on after a mode 1 submission picks mode 4, hides the identifier controls and
// drops singleId, but keeps the pair. Turning it off again stays in mode 4 with the grid showing
// those bits. RTR is bit 20, which the mask 0x001FFFFF leaves open.
TEST_F(FilterDialogTest, CustomModeOffKeepsCodeAndMaskInTheModeItChose)
{
    CDlgCANFilter& dialog = OpenInMode(1);
    dialog.SetDlgItemText(IDC_FILTER_ID, "123");
    Click(dialog, IDC_FILTER_SUBMIT);
    Click(dialog, IDC_FILTER_CUSTOM);
    EXPECT_EQ(Selection(dialog, IDC_FILTER_MODE), 4);  // single, standard
    EXPECT_FALSE(SingleIdShown(dialog));
    EXPECT_EQ(dialog.GetFilterState().singleId, FilterState::kNoSingleId);
    EXPECT_EQ(CodeAndMask(dialog), "24600000/001FFFFF");
    Click(dialog, IDC_FILTER_CUSTOM);
    EXPECT_TRUE(dialog.GetDlgItem(IDC_FILTER_MODE)->isEnabled());
    EXPECT_TRUE(Grid().isEnabled());
    EXPECT_EQ(dialog.GetFilterState().mode, 4);
    EXPECT_EQ(CodeAndMask(dialog), "24600000/001FFFFF");
    EXPECT_EQ(Caption(Grid(), 1, 12), "1");  // ID.00 of 0x123
    EXPECT_EQ(Caption(Grid(), 1, 14), "X");  // RTR
}

// Item 1 in mode 6 is ID.10 of filter 1 at bit 31, giving 80000000/7FFFFFFF. OnOK also writes the
// list choices, dual and standard, into the state.
TEST_F(FilterDialogTest, OkTakesTheTypeListsIntoTheState)
{
    CDlgCANFilter& dialog = OpenInMode(6);
    ClickCell(Grid(), 1, 1);
    dialog.OnOK();
    const FilterState& state = dialog.GetFilterState();
    EXPECT_EQ(state.mode, 6);
    EXPECT_EQ(state.filterType, FilterState::kDualFilter);
    EXPECT_EQ(state.frameType, FilterState::kStandardFrames);
    EXPECT_EQ(state.accCode, 0x80000000u);
    EXPECT_EQ(state.accMask, 0x7FFFFFFFu);
    EXPECT_EQ(state.custom, FALSE);
}

// A folder of stand-in calculators, each noting its name in a file when started, and PATH
// pointing at it alone while the test runs.
class CalculatorTest : public filtertest::FilterDialogFixture {
protected:
    // Keeps the old PATH to restore in the destructor, then points PATH at the test folder's bin
    // directory alone, so only scripts installed there can be found.
    CalculatorTest() : m_path(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        setenv("PATH", dir.file("bin").c_str(), 1);
        std::filesystem::create_directories(dir.file("bin"));
    }
    ~CalculatorTest() override { setenv("PATH", m_path.c_str(), 1); }

    void Install(const std::string& name)
    {
        // Each script appends its own name to the "started" file. owner_all makes it executable.
        const std::string path = dir.write("bin/" + name, "#!/bin/sh\necho " + name + " >> '" + dir.file("started") + "'\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    std::string Started() const { return testsupport::TempDir::read(dir.file("started")); }

    testsupport::TempDir dir;

private:
    std::string m_path;
};

// Each case installs a smaller set. The one started is always the first present in the order
// gnome-calculator, kcalc, qalculate-gtk, galculator, xcalc, whatever order they were installed
// in.
TEST_F(CalculatorTest, TheFirstInstalledCalculatorStarts)
{
    const struct {
        std::vector<std::string> installed;
        const char* started;
    } cases[] = {
        {{"xcalc", "galculator", "qalculate-gtk", "kcalc", "gnome-calculator"}, "gnome-calculator\n"},
        {{"xcalc", "galculator", "qalculate-gtk", "kcalc"}, "kcalc\n"},
        {{"xcalc", "galculator", "qalculate-gtk"}, "qalculate-gtk\n"},
        {{"xcalc", "galculator"}, "galculator\n"},
        {{"xcalc"}, "xcalc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.started);
        // Clears the scripts and the record of the last case, so Started reflects only this click.
        std::filesystem::remove_all(dir.file("bin"));
        std::filesystem::create_directories(dir.file("bin"));
        std::filesystem::remove(dir.file("started"));
        for (const std::string& name : c.installed) Install(name);
        CDlgCANFilter& dialog = Open();
        Click(dialog, IDC_FILTER_CALCULATOR);
        // The script runs outside the test's control, so events are pumped until it has written
        // its name.
        EXPECT_TRUE(testsupport::PumpUntil([&] { return !Started().empty(); }));
        EXPECT_EQ(Started(), c.started);
    }
}

// With no calculator on PATH the click opens no message box, leaves the dialog shown and starts
// nothing.
TEST_F(CalculatorTest, NoCalculatorIsSilent)
{
    CDlgCANFilter& dialog = Open();
    Click(dialog, IDC_FILTER_CALCULATOR);
    testsupport::Pump();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(dialog.GetWidget()->isVisible());
    EXPECT_EQ(Started(), "");
}

}  // namespace
