/*
 * Loads the module's resources once for the suite and checks the main dialog template and the tool
 * bar against the layout the window code relies on.
 */
#include "SandrelResources.h"

#include "kit/resources.h"

#include <gtest/gtest.h>

namespace {

class SandrelResources : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadSandrelResources()); }
};

struct ControlCase {
    WORD id;
    const char* className;
    short x, y, cx, cy;
};

TEST_F(SandrelResources, Template102HoldsTheWindowsControlsInTabOrder)
{
    const kit::DLGTEMPLATEINFO* dialog = kit::FindModuleDialog(102);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->caption, "Sandrel");
    EXPECT_EQ(dialog->cx, 612);
    EXPECT_EQ(dialog->cy, 382);
    // Positions are in dialog units. The frame list, 1001, spans y 19 to 293 and the signal list,
    // 1002, starts at 292 below it; the combo box height of 110 includes its dropped list.
    const ControlCase expected[] = {
        {1006, "BUTTON", 418, 3, 50, 14},          {1002, "SysListView32", 0, 292, 612, 91},
        {1001, "SysListView32", 0, 19, 612, 274}, {1004, "COMBOBOX", 362, 3, 48, 110},
        {1005, "STATIC", 314, 5, 48, 8},
    };
    ASSERT_EQ(dialog->items.size(), std::size(expected));
    for (size_t i = 0; i < dialog->items.size(); ++i) {
        const kit::DLGITEMTEMPLATEINFO& item = dialog->items[i];
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(item.id, expected[i].id);
        EXPECT_EQ(item.className, expected[i].className);
        EXPECT_EQ(item.x, expected[i].x);
        EXPECT_EQ(item.y, expected[i].y);
        EXPECT_EQ(item.cx, expected[i].cx);
        EXPECT_EQ(item.cy, expected[i].cy);
    }
}

TEST_F(SandrelResources, TheToolBarAlternatesSeparatorsAndTheFiveCommands)
{
    std::vector<UINT> commands;
    ASSERT_TRUE(kit::FindModuleToolBar(0xE800, commands));
    // Each zero is a separator, one before, between and after the five command ids 32771 to 32775.
    EXPECT_EQ(commands, (std::vector<UINT>{0, 32771, 0, 32772, 0, 32773, 0, 32774, 0, 32775, 0}));
}

}  // namespace
