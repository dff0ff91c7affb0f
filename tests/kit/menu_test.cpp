/*
 * Tests kit menus, toolbars and accelerator tables against a CommandWindow owner that records
 * commands and, in its update pass, disables 102 and checks 103. A menu template is a flat list in
 * which MF_POPUP opens a level and MF_END closes the current one. The tests load templates into a
 * CMenu tree, build QMenus whose aboutToShow runs the update pass, and trigger actions; they pump
 * so that queued commands reach OnCommand. Toolbars and accelerators come from resource XML loaded
 * with LoadModuleResources, or from ids given at run time.
 */
#include "kit/menu.h"
#include "kit/module_strings.h"
#include "kit/window.h"

#include "QtApp.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using kit::MENUITEMTEMPLATEINFO;

// Owner of menus and toolbars: disables 102, checks 103, records commands.
class CommandWindow : public kit::CWnd {
public:
    // The owner gets its own widget at construction and destroys its window in the destructor.
    CommandWindow() { CreateHandle(new QWidget); }
    ~CommandWindow() override { DestroyWindow(); }
    BOOL OnCommand(UINT id) override
    {
        commands.push_back(id);
        return TRUE;
    }
    void OnUpdateCommand(kit::CCmdUI* ui) override
    {
        // Runs for each item shown: 102 always comes out disabled and 103 checked.
        if (ui->m_nID == 102) ui->Enable(FALSE);
        if (ui->m_nID == 103) ui->SetCheck(1);
    }
    std::vector<UINT> commands;
};

// "File" (Open 101, separator, Exit 102), "View" (Toolbar 103) as a menu template.
std::vector<MENUITEMTEMPLATEINFO> MenuTemplate()
{
    // Traced: File opens a level of Open, separator and Exit, where Exit's MF_END closes it. View
    // is flagged MF_END as the last top-level item, and Toolbar's MF_END closes View. This gives
    // two top items, with three under File.
    return {
        {kit::MF_POPUP, 0, "&File"}, {0, 101, "&Open"}, {kit::MF_SEPARATOR, 0, ""}, {kit::MF_END, 102, "E&xit"},
        {kit::MF_POPUP | kit::MF_END, 0, "&View"}, {kit::MF_END, 103, "&Toolbar"},
    };
}

// Copies the actions, so the tests can index them by position.
std::vector<QAction*> Commands(QMenu* menu)
{
    std::vector<QAction*> actions;
    for (QAction* a : menu->actions()) actions.push_back(a);
    return actions;
}

class MenuTest : public testing::Test {
protected:
    void SetUp() override { testsupport::App(); }
};

TEST_F(MenuTest, TemplateBecomesATreeOfPopups)
{
    kit::CMenu menu;
    ASSERT_TRUE(menu.LoadMenuIndirect(MenuTemplate()));
    ASSERT_EQ(menu.GetMenuItemCount(), 2);
    const kit::CMenu* file = menu.GetSubMenu(0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->GetMenuItemCount(), 3);
    EXPECT_EQ(file->GetItems()[0].id, 101u);
    EXPECT_TRUE(file->GetItems()[1].flags & kit::MF_SEPARATOR);
    EXPECT_EQ(menu.GetSubMenu(1)->GetItems()[0].caption, "&Toolbar");
    // Index 2 is past the two popups, and Open has no submenu.
    EXPECT_EQ(menu.GetSubMenu(2), nullptr);
    EXPECT_EQ(file->GetSubMenu(0), nullptr);
}

TEST_F(MenuTest, TemplatesWithoutEndOfLevelAreRefused)
{
    kit::CMenu menu;
    auto items = MenuTemplate();
    // Clearing the last MF_END leaves View's level open, so the load is refused and the menu stays
    // unloaded; an empty template is refused too.
    items.back().flags = 0;
    EXPECT_FALSE(menu.LoadMenuIndirect(items));
    EXPECT_FALSE(menu.IsLoaded());
    EXPECT_FALSE(menu.LoadMenuIndirect({}));
}

TEST_F(MenuTest, ChosenCommandsReachTheOwnerAfterTheUpdatePass)
{
    CommandWindow owner;
    kit::CMenu menu;
    ASSERT_TRUE(menu.LoadMenuIndirect(MenuTemplate()));
    std::unique_ptr<QMenu> file(menu.GetSubMenu(0)->CreateQMenu(&owner, nullptr));
    // Enabled and checked states are read only after the update pass that aboutToShow runs.
    emit file->aboutToShow();
    const auto actions = Commands(file.get());
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_FALSE(actions[2]->isEnabled());
    actions[0]->trigger();
    // The command reaches the owner only once the event loop runs.
    testsupport::Pump();
    EXPECT_EQ(owner.commands, std::vector<UINT>{101});

    std::unique_ptr<QMenu> view(menu.GetSubMenu(1)->CreateQMenu(&owner, nullptr));
    emit view->aboutToShow();
    EXPECT_TRUE(Commands(view.get())[0]->isChecked());
}

TEST_F(MenuTest, TrackPopupMenuSendsTheChosenCommand)
{
    CommandWindow owner;
    kit::CMenu menu;
    ASSERT_TRUE(menu.LoadMenuIndirect(MenuTemplate()));
    // Runs once TrackPopupMenu's popup is open: it triggers the first action, Open, and closes the
    // popup.
    QTimer::singleShot(0, [] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        popup->actions().at(0)->trigger();
        popup->close();
    });
    EXPECT_TRUE(menu.GetSubMenu(0)->TrackPopupMenu(kit::TPM_RIGHTBUTTON, 10, 10, &owner));
    testsupport::Pump();
    EXPECT_EQ(owner.commands, std::vector<UINT>{101});
}

TEST_F(MenuTest, ToolbarTakesCaptionsFromTheStringTable)
{
    // String 101 holds two parts split at the newline: the status tip before it, and the text and
    // tooltip after it. String 102 has no newline and serves whole. Button id 0 becomes a
    // separator.
    ASSERT_TRUE(kit::LoadModuleResources(R"(<resource CompactMode="1">
        <toolbar id="700"><button id="101"/><button id="0"/><button id="102"/><button id="103"/></toolbar>
        <string id="101" value="Open a file\nOpen"/><string id="102" value="Leave"/></resource>)"));
    CommandWindow owner;
    kit::CToolBar toolBar;
    ASSERT_TRUE(toolBar.LoadToolBar(700, &owner, owner.GetWidget()));
    const auto actions = toolBar.GetToolBar()->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "Open");
    EXPECT_EQ(actions[0]->toolTip(), "Open");
    EXPECT_EQ(actions[0]->statusTip(), "Open a file");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Leave");
    // Runs the owner's update pass over the buttons: 102 is disabled and 103 checked.
    toolBar.UpdateCommands();
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_TRUE(actions[3]->isChecked());
    actions[0]->trigger();
    testsupport::Pump();
    EXPECT_EQ(owner.commands, std::vector<UINT>{101});
    kit::CToolBar missing;
    // No toolbar 701 exists in the loaded resources.
    EXPECT_FALSE(missing.LoadToolBar(701, &owner, owner.GetWidget()));
}

TEST_F(MenuTest, AcceleratorTableKeepsItsKeysAndCommandsInOrder)
{
    ASSERT_TRUE(kit::LoadModuleResources(R"(<resource CompactMode="1"><accelerator id="710">
        <accel key="F6" id="57680"/><accel key="Ctrl+Shift+S" id="101"/></accelerator></resource>)"));
    std::vector<kit::ACCELINFO> entries;
    // Entries come back in the order of the resource, each key text with its command.
    ASSERT_TRUE(kit::FindModuleAccelerators(710, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, "F6");
    EXPECT_EQ(entries[0].command, 57680u);
    EXPECT_EQ(entries[1].key, "Ctrl+Shift+S");
    EXPECT_EQ(entries[1].command, 101u);
    EXPECT_FALSE(kit::FindModuleAccelerators(711, entries));
}

// A window's own toolbar: across the top of the window, buttons with the module's images and
// captions given at run time, pressed only when told, clicks sent as commands.
TEST_F(MenuTest, WindowToolbarShowsWhatItIsTold)
{
    CommandWindow owner;
    owner.GetWidget()->resize(400, 200);
    owner.GetWidget()->show();
    kit::CToolBar toolBar;
    // Zeros become separators, so 201 is action 1 and 202 is action 3. A second toolbar in the
    // same window is refused.
    ASSERT_TRUE(toolBar.CreateInWindow(&owner, {0, 201, 0, 202, 0}));
    EXPECT_FALSE(toolBar.CreateInWindow(&owner, {201}));
    toolBar.SetSizes(31, 30, 24);
    EXPECT_TRUE(toolBar.SetButtonText(201, "Pause"));
    EXPECT_FALSE(toolBar.SetButtonText(203, "None"));
    EXPECT_EQ(toolBar.GetButtonText(201), "Pause");
    EXPECT_EQ(toolBar.GetToolBar()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(toolBar.GetToolBar()->width(), 400);
    EXPECT_GE(toolBar.GetHeight(), 30);
    // The toolbar follows the owner's width.
    owner.GetWidget()->resize(500, 200);
    EXPECT_EQ(toolBar.GetToolBar()->width(), 500);

    // A pressed state changes only through PressButton: clicking 201 leaves it unpressed, and 202
    // stays pressed after its click.
    toolBar.PressButton(202, TRUE);
    EXPECT_TRUE(toolBar.IsButtonPressed(202));
    toolBar.GetToolBar()->actions()[1]->trigger();
    toolBar.GetToolBar()->actions()[3]->trigger();
    testsupport::Pump();
    EXPECT_EQ(owner.commands, (std::vector<UINT>{201, 202}));
    EXPECT_FALSE(toolBar.IsButtonPressed(201));
    EXPECT_TRUE(toolBar.IsButtonPressed(202));
    EXPECT_TRUE(toolBar.EnableButton(201, FALSE));
    EXPECT_FALSE(toolBar.GetToolBar()->actions()[1]->isEnabled());
}

}  // namespace
