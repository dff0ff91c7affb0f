// Dialogs built from templates.
//
// CDialog makes Qt widgets from a DLGTEMPLATEINFO record: positions and sizes in dialog units
// are converted with the template's font (face mapped to an installed font of the same role:
// sans serif, serif or fixed pitch), one widget per control in template order (which is also
// the tab order). Control classes (matched without regard to case):
//
//   STATIC            text (left, centre, right, no wrap), icon, frames and rectangles, etched lines
//   BUTTON            push, default push, check box (auto, three-state), radio (auto; WS_GROUP starts
//                     a new group), group box
//   EDIT              single or multi-line, read-only, number, password, centre/right, upper/lower case
//   COMBOBOX          drop-down list, drop-down with edit, simple
//   LISTBOX           single, multiple and extended selection, sorted
//   SysListView32     report view on a ReportModel (stored rows or owner data)
//   msctls_updown32   arrows changing a position, optionally driving the buddy edit's number
//   msctls_progress32 progress bar (range 0-100 until changed)
//   any class registered with the dialog's RegisterControlClass, or for one control id with
//   RegisterControl; any other class shows as a plain static text
//
// Window styles honoured: WS_VISIBLE, WS_DISABLED, WS_TABSTOP, WS_GROUP, WS_BORDER,
// WS_EX_CLIENTEDGE, WS_EX_STATICEDGE, WS_VSCROLL, WS_HSCROLL; for the dialog, WS_CHILD (a
// borderless child widget, for panes and docking) or a pop-up (title from the caption, the close
// box with WS_SYSMENU, minimise and maximise boxes only with WS_MINIMIZEBOX and WS_MAXIMIZEBOX,
// resizable with WS_THICKFRAME, centred on its owner when modal).
//
// Keys: Enter sends the default button's command (the BS_DEFPUSHBUTTON control, IDOK when there
// is none) unless the focus is on a push button, which is then clicked, or on a multi-line edit
// with ES_WANTRETURN, which takes it. Escape and the close box (WM_CLOSE) send IDCANCEL. IDOK and IDCANCEL reach
// OnOK and OnCancel, modal or modeless; by default they end a modal dialog and hide a modeless
// one. A modeless window that should go overrides them and calls DestroyWindow (safe from inside
// the key or button that asked for it), and may delete itself in PostNcDestroy.
//
// Templates: DoModal takes the module's own template, Create the template of the module's
// installed resource manager, where "module" is the module whose code constructed the dialog.
#pragma once

#include "kit/resources.h"
#include "kit/window.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QFont;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// The same bits as WS_GROUP and WS_TABSTOP: on a pop-up dialog they mean its title-bar boxes.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_CENTER = 0x800;

inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
inline constexpr UINT BST_INDETERMINATE = 2;

namespace kit {

// Dialog base units of a template's font: one horizontal unit is baseX / 4 pixels, one
// vertical unit baseY / 8 pixels.
struct DialogUnits {
    int baseX = 0;
    int baseY = 0;
    QRect ToPixels(int x, int y, int cx, int cy) const;
};

// The installed font standing for the template's face and size.
QFont DialogFont(const DLGTEMPLATEINFO& dialogTemplate);
DialogUnits DialogUnitsFor(const QFont& font);

// Makes the widget of a registered control class; the widget is a child of parent.
using ControlFactory = std::function<QWidget*(const DLGITEMTEMPLATEINFO& item, QWidget* parent)>;

class CDialog : public CWnd {
public:
    // One control as built: its template record and its widget.
    struct Control {
        DLGITEMTEMPLATEINFO item;
        QPointer<QWidget> widget;
    };

    explicit CDialog(UINT nIDTemplate = 0) : m_nIDTemplate(nIDTemplate) {}

    // Runs the dialog modally: on the template set by InitModalIndirect, else the module's own
    // template m_nIDTemplate. Returns EndDialog's result; -1, showing nothing, when there is no
    // template.
    virtual INT_PTR DoModal();
    // The template of the next DoModal (nullptr: none); the template must outlive the run.
    BOOL InitModalIndirect(const DLGTEMPLATEINFO* dialogTemplate);

    // Modeless: builds the dialog from the installed manager's template and shows it when its
    // style says WS_VISIBLE. A WS_CHILD template becomes a child widget of parent's widget; any
    // other is a dialog of parent's window, or, without parent, an ordinary window of the desktop
    // that task bars and window lists show on its own.
    BOOL Create(UINT nIDTemplate, CWnd* parent = nullptr);
    // A modeless top-level dialog that a tool opens for host (a window of another top-level
    // window: a channel frame of the main program) opens over host's top-level window rather than
    // at its template's position: the first such window centred on the part of that window below
    // its toolbars docked at the top (its own and those of the windows inside it); each further
    // one, while others stand open, one title bar's height right of and below the newest of them,
    // or at that part's top left when it would leave it. It never covers those toolbars, and
    // stays on the screen as far as that allows. Set before Create.
    void SetToolHost(HWND host) { m_toolHost = host; }
    BOOL CreateIndirect(const DLGTEMPLATEINFO& dialogTemplate, CWnd* parent = nullptr);

    // Ends a modal run with result; hides a modeless dialog.
    void EndDialog(int result);

    // The widget of every later-built control of class className (matched without regard to
    // case), or of the control id, comes from factory; an id's factory comes first.
    void RegisterControlClass(const std::string& className, ControlFactory factory);
    void RegisterControl(UINT id, ControlFactory factory);

    // Called once all controls exist; TRUE lets the kit put the focus on the first tab stop.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL OnCommand(UINT id) override;
    // WM_CLOSE (the close box) sends IDCANCEL.
    void OnClose() override;

    // The first control with id; nullptr when there is none.
    QWidget* GetDlgItem(int id) const;
    template <typename T>
    T* GetDlgItemAs(int id) const
    {
        return qobject_cast<T*>(GetDlgItem(id));
    }
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void EnableDlgItem(int id, BOOL enable);

    // The controls in template order.
    const std::vector<Control>& GetControls() const { return m_controls; }
    // The command Enter sends: the default push button's id, IDOK when there is none.
    int GetDefID() const { return m_nDefID; }
    // Client rectangle of the template in pixels, at the template's position.
    QRect GetTemplateRect() const { return m_templateRect; }

    UINT m_nIDTemplate;

protected:
    // Enter, as the Keys rule above says; a dialog on which Enter must do nothing overrides it.
    // A focused default push button takes Enter itself, before the dialog sees it.
    virtual void OnEnterKey();

    const DLGTEMPLATEINFO* m_lpDialogTemplate = nullptr;

private:
    friend class DialogWidget;
    BOOL Build(const DLGTEMPLATEINFO& dialogTemplate, CWnd* parent);
    QWidget* BuildControl(const DLGITEMTEMPLATEINFO& item, QWidget* parent, QWidget* previous) const;

    std::map<std::string, ControlFactory> m_classFactories;  // upper-case class names
    std::map<UINT, ControlFactory> m_idFactories;
    std::vector<Control> m_controls;
    int m_nDefID = IDOK;
    QRect m_templateRect;
    bool m_modal = false;
    bool m_ended = false;
    int m_nModalResult = 0;
    HWND m_toolHost = nullptr;
};

}  // namespace kit
