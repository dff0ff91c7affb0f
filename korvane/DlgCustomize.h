// The customise dialog (command 35001, template 160): the pages Commands (161), Keyboard (162) and
// Options (163) on a tab control. Every change goes into the command-bar state and is applied at
// once (applied rebuilds the toolbars and the keys), so the dialog has only a Close button.
#pragma once

#include "CommandBarState.h"
#include "korvaneIds.h"
#include "name_share/BaseDlg.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvane {

// A page of the sheet, a child dialog: Escape closes the sheet, Enter on its own does nothing.
class CCustomizePage : public kit::CDialog {
public:
    void OnOK() override {}
    void OnCancel() override;

protected:
    CCustomizePage(CCommandBarState& state, std::function<void()> applied)
        : m_state(state),
          m_applied(std::move(applied))
    {
    }

    CCommandBarState& m_state;
    std::function<void()> m_applied;
};

// Commands: the categories and their commands; the customisable toolbars with their buttons,
// separators and menus of the user's. A command goes onto the chosen toolbar (or into the menu of
// the user's chosen there) by the Add button or by dragging it there; only commands of the
// toolbar's own window go onto it, each once.
class CCustomizeCommandsPage : public CCustomizePage {
public:
    static constexpr UINT IDD = IDD_CUSTOMIZE_COMMANDS;

    CCustomizeCommandsPage(CCommandBarState& state, std::function<void()> applied);

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    BOOL OnNotify(UINT id, UINT code) override;

    // Shows the toolbar at position index of the customisable toolbars.
    void SelectToolBar(int index);
    // Adds command where the selection of the toolbar's contents says; FALSE when it cannot go
    // there.
    BOOL AddCommand(UINT command);
    BOOL CanAdd(UINT command) const;

private:
    // Where the toolbar's contents are selected: a top-level item, and within a menu of the
    // user's the command (-1 for the menu itself). item is -1 when nothing is selected.
    struct Place {
        int item = -1;
        int inMenu = -1;
    };

    UINT ToolBarId() const;
    ToolBarLayout& Layout();
    Place Selected() const;
    ToolBarItem* SelectedUserMenu();
    // After a change: the toolbars rebuilt, the contents shown anew with place selected.
    void Changed(Place place);
    void FillCommands();
    void FillContents(Place place);
    void UpdateButtons();
    void Remove();
    void Move(int step);
    void InsertSeparator();
    void Rename();
    void OnRenamed(QTreeWidgetItem* item);
    void Reset();

    std::vector<CommandCategory> m_categories;
    QPointer<QListWidget> m_commands;
    QPointer<QTreeWidget> m_contents;
    bool m_filling = false;  // the contents are being shown anew: no renames
};

// Keyboard: the categories and their commands, a command's keys, a field that takes the new key
// combination as it is pressed and tells which command has it; assign, remove, reset all.
class CCustomizeKeyboardPage : public CCustomizePage {
public:
    static constexpr UINT IDD = IDD_CUSTOMIZE_KEYBOARD;

    CCustomizeKeyboardPage(CCommandBarState& state, std::function<void()> applied);

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    BOOL OnNotify(UINT id, UINT code) override;

    // The key combination the field holds, as if the user had pressed it.
    void SetPressedKey(QKeyCombination key);
    UINT SelectedCommand() const;

private:
    void FillCommands();
    void ShowCommand();
    void ShowPressedKey();
    void Assign();
    void RemoveKey();
    void ResetAll();

    std::vector<CommandCategory> m_categories;
    std::optional<QKeyCombination> m_pressed;
};

// Options: tool tips on the toolbars, the keys in them, large icons.
class CCustomizeOptionsPage : public CCustomizePage {
public:
    static constexpr UINT IDD = IDD_CUSTOMIZE_OPTIONS;

    CCustomizeOptionsPage(CCommandBarState& state, std::function<void()> applied);

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;

private:
    void ShowOptions();
};

}  // namespace korvane

class CDlgCustomize : public name_share::CBaseDlg {
public:
    static constexpr UINT IDD = IDD_CUSTOMIZE;
    static constexpr int kPageCount = 3;

    CDlgCustomize(korvane::CCommandBarState& state, const std::function<void()>& applied);

    BOOL OnDialogInit() override;

    korvane::CCustomizeCommandsPage& CommandsPage() { return m_commands; }
    korvane::CCustomizeKeyboardPage& KeyboardPage() { return m_keyboard; }
    korvane::CCustomizeOptionsPage& OptionsPage() { return m_options; }

private:
    korvane::CCustomizeCommandsPage m_commands;
    korvane::CCustomizeKeyboardPage m_keyboard;
    korvane::CCustomizeOptionsPage m_options;
};
