// Message boxes with the platform's MB_ types and ID results, and file dialogs that take the
// platform's filter strings.
#pragma once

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

// Shows a modal message box owned by owner (none: owner-less) and returns the ID of the
// button pressed (IDOK, IDCANCEL, IDYES, IDNO, ...). The type's low four bits choose the buttons,
// the next four the icon, MB_DEFBUTTON2/3 the default button. Escape answers IDCANCEL when there
// is a Cancel button, IDOK for a lone OK button, and No for Yes/No.
int MessageBox(CWnd* owner, const std::string& text, const std::string& caption, UINT type);

// One filter of a platform filter string: "CSV File(*.csv)|*.csv |TXT File(*.txt)|*.txt ||".
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;  // "*.csv"; ";" separates several
};
std::vector<FileFilter> ParseFileFilter(const std::string& filter);

// The path with the default extension added when its file name has none.
std::string AddDefaultExtension(const std::string& path, const std::string& defaultExtension);

// Open or save-as dialog. Save dialogs confirm overwriting an existing file when the flags hold
// OFN_OVERWRITEPROMPT.
class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr, CWnd* parent = nullptr);

    // IDOK with a path chosen, IDCANCEL otherwise.
    INT_PTR DoModal();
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
