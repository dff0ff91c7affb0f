// Menus and toolbars by resource id.
//
// A CMenu is built from a menu template (LoadMenuIndirect) or loaded through a resource manager
// (CXTPResourceManager::LoadMenu). Its Qt form sends every chosen command to the owner window
// as WM_COMMAND (posted, code 0, so it reaches OnCommand) and runs the owner's update pass
// (OnUpdateCommand) before each menu level shows.
//
// A CToolBar shows the commands of a toolbar resource; each button's caption and tooltip come
// from the string of its command id, "description\ncaption" (the caption is the part after the
// line feed, the description becomes the status tip). The update pass runs whenever the UI
// thread goes idle.
//
// A toolbar may also be made in code inside a window (a dialog's toolbar, CreateInWindow): it
// lies at the top of the window's client area across its whole width, its buttons show images
// and captions set at run time, and a button shows the pressed state it is given (a click sends
// the command and changes nothing by itself).
#pragma once

#include "kit/resources.h"
#include "kit/wintypes.h"

#include <QPointer>
#include <QToolBar>

#include <memory>
#include <string>
#include <vector>

class QMenu;
class QMenuBar;
class QWidget;

namespace kit {

class CWnd;

inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;

class CMenu {
public:
    struct Item {
        WORD flags = 0;
        UINT id = 0;
        std::string caption;
        std::shared_ptr<CMenu> popup;  // set for popups
    };

    // Builds the menu from the items; FALSE (and an empty menu) when they do not form one: a
    // level without its end flag, or no item at all.
    BOOL LoadMenuIndirect(const std::vector<MENUITEMTEMPLATEINFO>& items);
    BOOL DestroyMenu();
    BOOL IsLoaded() const { return !m_items.empty(); }

    const std::vector<Item>& GetItems() const { return m_items; }
    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    // The popup at position; nullptr when that item is not a popup or does not exist.
    CMenu* GetSubMenu(int position) const;

    // A Qt menu of this menu's items, owned by parent.
    QMenu* CreateQMenu(CWnd* owner, QWidget* parent) const;
    // Adds this menu's popups to a menu bar.
    void FillMenuBar(QMenuBar* bar, CWnd* owner) const;
    // Shows the menu at the screen position until the user chooses or cancels; the command
    // chosen goes to owner. FALSE when the menu is empty.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner) const;

private:
    // Reads one level from index on; false when the level has no end flag.
    static bool ReadLevel(const std::vector<MENUITEMTEMPLATEINFO>& items, std::size_t& index, std::vector<Item>& level);

    std::vector<Item> m_items;
};

class CToolBar {
public:
    CToolBar() = default;
    ~CToolBar();
    CToolBar(const CToolBar&) = delete;
    CToolBar& operator=(const CToolBar&) = delete;

    // Creates the toolbar from resource id through the owner's module's installed resource
    // manager; the toolbar widget belongs to parent. FALSE when there is no such resource.
    BOOL LoadToolBar(UINT id, CWnd* owner, QWidget* parent);
    QToolBar* GetToolBar() const { return m_toolBar; }
    // The update pass: enabled and checked state of every button from the owner.
    void UpdateCommands();

    // Makes the toolbar at the top of owner's window with the buttons in order (0: a
    // separator); each button posts its command to owner. FALSE without a window.
    BOOL CreateInWindow(CWnd* owner, const std::vector<UINT>& buttons);
    // Button size in pixels and the size of the square images.
    void SetSizes(int buttonWidth, int buttonHeight, int imageSize);
    // The caption beside button id's image.
    BOOL SetButtonText(UINT id, const std::string& text);
    std::string GetButtonText(UINT id) const;
    // Button id shows the owner's module's image of imageId.
    BOOL SetButtonImage(UINT id, UINT imageId);
    BOOL PressButton(UINT id, BOOL press);
    BOOL IsButtonPressed(UINT id) const;
    BOOL EnableButton(UINT id, BOOL enable);
    // The toolbar's height in pixels (0 before it exists).
    int GetHeight() const;

private:
    QAction* FindButton(UINT id) const;

    QPointer<QToolBar> m_toolBar;
    CWnd* m_owner = nullptr;
};

// Splits a command string "description\ncaption"; without a line feed both are the text.
void SplitCommandString(const std::string& text, std::string& description, std::string& caption);

}  // namespace kit
