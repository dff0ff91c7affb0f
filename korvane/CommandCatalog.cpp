/*
 * Builds the catalog once, at construction. The default buttons of each toolbar in ToolBars() are
 * read through the installed resource manager, and every non-separator id is recorded with its
 * frame and control kind. The commands of the channel frame's drop-down menus and the frame
 * commands follow. An id recorded earlier keeps its frame and its place, so m_order holds each
 * command once, in the order first met. Categories and KeyboardCategories only read this state and
 * load their names from the string table on every call.
 */
#include "CommandCatalog.h"

#include "ChannelMessages.h"
#include "ChildFrame.h"
#include "CommandBars.h"
#include "MainFrame.h"
#include "korvaneIds.h"
#include "name_share/Helpers.h"

#include "kit/menu.h"
#include "kit/resources.h"

#include <algorithm>

namespace korvane {
namespace {

constexpr const char* kStandardTitle = "Standard";

// The channel frame's drop-downs, whose menus are categories of their own.
constexpr UINT kChannelMenus[] = {ID_CHANNEL_DEVICE_MENU, ID_CHANNEL_TIME_MENU};
// Commands on no toolbar that still take keys: both belong to the main frame.
constexpr UINT kFrameCommands[] = {ID_CUSTOMIZE, ID_NEXT_PANE};
// The labels and combo boxes the main frame makes for its toolbar.
constexpr UINT kFrameControls[] = {ID_SHOW_ID_FORMAT, ID_SHOW_ID_FORMAT_LABEL, ID_SHOW_ID_TYPE_LABEL, ID_SHOW_ID_TYPE};

// The command ids of the first popup of menu id.
std::vector<UINT> MenuCommands(UINT id)
{
    std::vector<UINT> commands;
    kit::CMenu menu;
    // A menu that cannot be loaded, or one without a first popup, yields no commands.
    if (!kit::XTPResourceManager()->LoadMenu(&menu, id) || !menu.GetSubMenu(0)) return commands;
    // Separators (id 0) and nested popups are skipped, and so are the commands inside nested
    // popups.
    for (const kit::CMenu::Item& item : menu.GetSubMenu(0)->GetItems())
        if (item.id != 0 && !item.popup) commands.push_back(item.id);
    return commands;
}

CommandControl ControlFor(UINT id)
{
    // Frame controls are checked first, so an id in kFrameControls stays a FrameControl even when
    // a menu of that id loads. Any other id with a loadable menu becomes a DropDown.
    if (std::find(std::begin(kFrameControls), std::end(kFrameControls), id) != std::end(kFrameControls))
        return CommandControl::FrameControl;
    kit::CMenu menu;
    return kit::XTPResourceManager()->LoadMenu(&menu, id) ? CommandControl::DropDown : CommandControl::Button;
}

std::vector<UINT> WithoutSeparators(const std::vector<UINT>& buttons)
{
    std::vector<UINT> commands;
    std::copy_if(buttons.begin(), buttons.end(), std::back_inserter(commands), [](UINT id) { return id != 0; });
    return commands;
}

}  // namespace

CCommandCatalog::CCommandCatalog()
{
    for (const UINT toolBar : ToolBars()) {
        // operator[] creates the toolbar's entry before the load, so DefaultButtons finds every
        // toolbar of ToolBars().
        std::vector<UINT>& buttons = m_defaults[toolBar];
        kit::XTPResourceManager()->LoadToolBar(&buttons, toolBar);
        // A command on both the main and a channel toolbar keeps the frame of the toolbar met
        // first, here the main one.
        for (const UINT id : WithoutSeparators(buttons)) AddCommand(id, FrameOfToolBar(toolBar));
    }
    for (const UINT menu : kChannelMenus)
        for (const UINT id : MenuCommands(menu)) AddCommand(id, CommandFrame::Channel);
    for (const UINT id : kFrameCommands) AddCommand(id, CommandFrame::Main);
}

void CCommandCatalog::AddCommand(UINT id, CommandFrame frame)
{
    // emplace leaves an existing entry alone and reports false, so a repeated id neither changes
    // its frame nor enters m_order twice.
    if (m_commands.emplace(id, Command{frame, ControlFor(id)}).second) m_order.push_back(id);
}

const std::vector<UINT>& CCommandCatalog::ToolBars()
{
    static const std::vector<UINT> toolBars = {kMainToolBar, kChannelToolBar, kChannelViewBar};
    return toolBars;
}

CommandFrame CCommandCatalog::FrameOfToolBar(UINT toolBar)
{
    return toolBar == kMainToolBar ? CommandFrame::Main : CommandFrame::Channel;
}

std::string CCommandCatalog::ToolBarTitle(UINT toolBar)
{
    switch (toolBar) {
    case kChannelToolBar: return name_share::LoadResString(CChildFrame::kToolBarTitle);
    case kChannelViewBar: return name_share::LoadResString(CChildFrame::kViewBarTitle);
    default: return kStandardTitle;
    }
}

const std::vector<UINT>& CCommandCatalog::DefaultButtons(UINT toolBar) const
{
    // at throws std::out_of_range for an id that is not one of ToolBars().
    return m_defaults.at(toolBar);
}

std::vector<CommandCategory> CCommandCatalog::Categories() const
{
    std::vector<CommandCategory> categories;
    std::vector<UINT> dropDowns;
    for (const UINT toolBar : ToolBars()) {
        categories.push_back({ToolBarTitle(toolBar), WithoutSeparators(DefaultButtons(toolBar))});
        // Drop-downs for the built-in-menus category are gathered in toolbar order. ControlOf
        // cannot throw here, because the constructor recorded every id of the defaults.
        for (const UINT id : categories.back().commands)
            if (ControlOf(id) == CommandControl::DropDown) dropDowns.push_back(id);
    }
    for (const UINT menu : kChannelMenus) categories.push_back({DropDownCaption(menu), MenuCommands(menu)});
    categories.push_back({name_share::LoadResString(IDS_BUILT_IN_MENUS), dropDowns});
    categories.push_back({name_share::LoadResString(IDS_ALL_COMMANDS), m_order});
    categories.push_back({name_share::LoadResString(IDS_NEW_MENU), {kNewMenuEntry}});
    return categories;
}

std::vector<CommandCategory> CCommandCatalog::KeyboardCategories() const
{
    std::vector<CommandCategory> categories;
    for (CommandCategory& category : Categories()) {
        // IsButton drops drop-downs, frame controls and unrecorded ids. The built-in-menus
        // category, made only of drop-downs, therefore ends up empty and is left out.
        std::erase_if(category.commands, [this](UINT id) { return !IsButton(id); });
        if (!category.commands.empty()) categories.push_back(std::move(category));
    }
    return categories;
}

}  // namespace korvane
