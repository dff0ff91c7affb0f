// The commands the user can put on toolbars and give keys to: the customisable toolbars of the
// main frame and of the channel frames, which frame handles each command, what kind of control
// stands for it on a toolbar, and the categories the customise dialog lists them in.
#pragma once

#include "kit/wintypes.h"

#include <map>
#include <string>
#include <vector>

namespace korvane {

inline constexpr UINT ID_CUSTOMIZE = 35001;
inline constexpr UINT ID_NEXT_PANE = 57680;
inline constexpr UINT kMainToolBar = 128;
inline constexpr UINT kChannelToolBar = 138;
inline constexpr UINT kChannelViewBar = 141;
inline constexpr UINT kMainAccelerators = 128;
// The entry of the new-menu category: a menu of the user's own, not a command.
inline constexpr UINT kNewMenuEntry = 0xFFFFFFFF;

enum class CommandFrame { Main, Channel };

// How a command stands on a toolbar: a button (which may also sit in a menu of the user's and
// take keys), a drop-down of the menu of the same id, or a control the frame makes itself.
enum class CommandControl { Button, DropDown, FrameControl };

struct CommandCategory {
    std::string name;
    std::vector<UINT> commands;
};

class CCommandCatalog {
public:
    // Reads the toolbars 128, 138 and 141 and the channel frame's drop-down menus through the
    // installed resource manager.
    CCommandCatalog();

    // The customisable toolbars: the main frame's "Standard", then the channel frame's two.
    static const std::vector<UINT>& ToolBars();
    static CommandFrame FrameOfToolBar(UINT toolBar);
    // The toolbar's title in the installed language.
    static std::string ToolBarTitle(UINT toolBar);
    // The buttons of toolbar as its resource holds them (0 for a separator).
    const std::vector<UINT>& DefaultButtons(UINT toolBar) const;

    bool IsKnown(UINT id) const { return m_commands.count(id) != 0; }
    // The frame and the control of a known command.
    CommandFrame FrameOf(UINT id) const { return m_commands.at(id).frame; }
    CommandControl ControlOf(UINT id) const { return m_commands.at(id).control; }
    // A command that can go into a menu of the user's and take keys.
    bool IsButton(UINT id) const { return IsKnown(id) && ControlOf(id) == CommandControl::Button; }

    // In the installed language: one category per toolbar in toolbar order, one per drop-down
    // menu of the channel frame, the built-in menus, all commands, and the new-menu entry. For
    // the keyboard, buttons only and no empty category.
    std::vector<CommandCategory> Categories() const;
    std::vector<CommandCategory> KeyboardCategories() const;

private:
    struct Command {
        CommandFrame frame;
        CommandControl control;
    };

    void AddCommand(UINT id, CommandFrame frame);

    std::map<UINT, std::vector<UINT>> m_defaults;  // by toolbar
    std::map<UINT, Command> m_commands;
    std::vector<UINT> m_order;  // every command once, in the order of the categories
};

}  // namespace korvane
