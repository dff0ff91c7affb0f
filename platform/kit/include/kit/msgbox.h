// Message boxes with the platform's MB_ types and ID results, and file dialogs that take the
// platform's filter strings.
#pragma once

#include "kit/module.h"
#include "kit/wintypes.h"

#include <string>
#include <vector>

class QWidget;

namespace kit {
class CWnd;
}

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
inline constexpr DWORD OFN_HIDEREADONLY = 0x4;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;

namespace kit {

// The application's title: the caption of every message box that has none of its own, whichever
// module shows it. The program sets it at start; until then it is the Qt application's name. UI
// thread.
void SetAppTitle(const std::string& title);
std::string GetAppTitle();

// Shows a message box owned by owner and returns the ID of the button pressed (IDOK, IDCANCEL,
// IDYES, IDNO, ...) once it is answered. The type's low four bits choose the buttons, the next
// four the icon, MB_DEFBUTTON2/3 the default button. Escape answers IDCANCEL when there is a
// Cancel button, IDOK for a lone OK button, and No for Yes/No. An empty caption shows the
// application's title.
//
// A box with an owner blocks the owner's window alone (window-modal), as on the platform, so the
// program's other windows stay usable meanwhile; an owner-less box blocks every window. A box
// whose owner is destroyed while it is open goes with it and answers IDCANCEL; code that goes on
// after it asks a WindowWatch (kit/window.h) before touching the owner again. The module of the
// code that asks (the default argument) stays loaded until the box has answered it (see
// kit/module.h).
int MessageBox(CWnd* owner, const std::string& text, const std::string& caption, UINT type,
               Module& caller = ThisModule());

// One filter of a platform filter string: "CSV File(*.csv)|*.csv |TXT File(*.txt)|*.txt ||".
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;  // "*.csv"; ";" separates several
};
std::vector<FileFilter> ParseFileFilter(const std::string& filter);

// The extension a pattern or a default extension names ("*.csv", ".csv" and "csv" name "csv");
// empty for one that names none ("*.*", "*").
std::string PlainExtension(const std::string& pattern);

// The path with the extension added when its file name has none.
std::string AddDefaultExtension(const std::string& path, const std::string& defaultExtension);

// Open or save-as dialog, modal as a message box is (see MessageBox). A name typed into a save
// dialog without an extension gets the one of the filter selected, or the default extension
// when that filter names none. Save dialogs confirm overwriting an existing file when the flags
// hold OFN_OVERWRITEPROMPT, asking in the language of the Qt translations installed.
class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr, CWnd* parent = nullptr);

    // IDOK with a path chosen, IDCANCEL otherwise (the parent destroyed meanwhile included).
    INT_PTR DoModal(Module& caller = ThisModule());
    std::string GetPathName() const { return m_path; }
    std::string GetFileName() const;
    std::string GetFileExt() const;

    std::string m_initialFolder;  // the folder the dialog starts in, when not empty
    std::string m_title;          // the dialog's title, when not empty

private:
    BOOL m_open;
    std::string m_defaultExtension;
    std::string m_path;
    DWORD m_flags;
    std::vector<FileFilter> m_filters;
    CWnd* m_parent;
};

}  // namespace kit
