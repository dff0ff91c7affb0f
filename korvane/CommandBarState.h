// What the user customises of the command bars: the options, the buttons of each customisable
// toolbar, where the main toolbar docks, and the keyboard shortcuts. It is kept in the per-user
// profile, section "CommandBars", in a text form read here and nowhere else: every value is
// bounded and checked, and a value that is missing, damaged, of another version or naming
// commands that no longer exist leaves its default (or loses only those commands).
#pragma once

#include "CommandCatalog.h"

#include <QKeyCombination>

#include <map>
#include <string>
#include <vector>

namespace korvane {

struct CommandBarOptions {
    bool showToolTips = true;
    bool shortcutsInToolTips = true;
    bool largeIcons = false;
    bool operator==(const CommandBarOptions&) const = default;
};

// One place on a toolbar: a command, a separator, or a menu the user made with its caption and
// the commands in it.
struct ToolBarItem {
    enum class Kind { Command, Separator, UserMenu };

    static ToolBarItem Command(UINT id) { return {Kind::Command, id, {}, {}}; }
    static ToolBarItem Separator() { return {Kind::Separator, 0, {}, {}}; }
    static ToolBarItem UserMenu(std::string caption, std::vector<UINT> commands = {})
    {
        return {Kind::UserMenu, 0, std::move(caption), std::move(commands)};
    }
    bool operator==(const ToolBarItem&) const = default;

    Kind kind = Kind::Command;
    UINT id = 0;
    std::string caption;
    std::vector<UINT> commands;
};
using ToolBarLayout = std::vector<ToolBarItem>;

// The longest caption of a menu of the user's, in characters.
inline constexpr int kMaxUserMenuCaption = 64;

// The buttons of a toolbar resource (0 for a separator) as a layout.
ToolBarLayout LayoutOf(const std::vector<UINT>& buttons);

enum class KeyVerdict { Usable, ModifierOnly, Reserved };

// Whether key can be a shortcut: not a modifier alone, and not a key the desktop takes for
// itself (window switching and closing, the Super key, session keys) or Qt uses to move the
// focus and answer dialogs (Tab, Escape, Enter).
KeyVerdict CheckShortcutKey(QKeyCombination key);
// The key as the user reads it ("Ctrl+Shift+S").
std::string KeyText(QKeyCombination key);

// Keys and the commands they send: a key sends one command, a command may have several keys.
class CShortcutTable {
public:
    // The usable keys of accelerator table id of the program's resources, for known commands.
    static CShortcutTable FromAccelerators(UINT id, const CCommandCatalog& catalog);

    // The command key sends; 0 when it sends none.
    UINT CommandOf(QKeyCombination key) const;
    std::vector<QKeyCombination> KeysOf(UINT command) const;
    // key sends command from now on, whatever it sent before.
    void Assign(QKeyCombination key, UINT command);
    void Remove(QKeyCombination key);
    // Every key (as Qt combines it) with its command.
    const std::map<int, UINT>& Entries() const { return m_commands; }
    bool operator==(const CShortcutTable&) const = default;

private:
    std::map<int, UINT> m_commands;
};

class CCommandBarState {
public:
    static constexpr const char* kSection = "CommandBars";

    // The defaults: every customisable toolbar as its resource holds it, the keys of accelerator
    // table 128, tool tips with their keys, small icons, the main toolbar at the top.
    explicit CCommandBarState(const CCommandCatalog& catalog);

    // Takes what the profile at path holds readably; the rest keeps its value.
    void Load(const std::string& path);
    // Writes everything into the profile at path, its folder made when missing.
    bool Save(const std::string& path) const;

    // The layout of customisable toolbar id as the resources hold it.
    ToolBarLayout DefaultLayout(UINT toolBar) const;
    CShortcutTable DefaultShortcuts() const;

    const CCommandCatalog& Catalog() const { return m_catalog; }

    CommandBarOptions options;
    std::map<UINT, ToolBarLayout> toolBars;  // by toolbar id
    CShortcutTable shortcuts;
    Qt::ToolBarArea mainToolBarArea = Qt::TopToolBarArea;

private:
    const CCommandCatalog& m_catalog;
};

}  // namespace korvane
