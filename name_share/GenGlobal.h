// Base of the application-wide object: the installed languages, the selected language and the
// standard message boxes.
#pragma once

#include "kit/wintypes.h"

namespace kit {
class CWnd;
}

#include <string>
#include <vector>

namespace name_share {

struct LanguageRecord {
    int primary = 0;
    int sub = 0;
    std::string locale;
    std::string xmlFile;
    std::string displayName;
};

// Caption and box type of a message-box level.
struct MessageBoxLevel {
    const char* caption;
    unsigned type;  // used when the caller's type is 0
};

// The levels 0 "Information", 1 "Warning" (question icon), 2 "Error"; false for any other.
bool FindMessageBoxLevel(int level, MessageBoxLevel& style);

class CGenGlobal {
public:
    virtual ~CGenGlobal() = default;

    // Shows the popup at subMenuIndex of menu menuId at the cursor; its command goes to window.
    // Nothing happens when the installed resource manager has no such menu.
    virtual void ShowPopupMenu(unsigned menuId, int subMenuIndex, kit::CWnd* window);
    virtual void OutputText(const char* text, int a, int b, int c);
    virtual void OutputTextById(unsigned stringId, int a, int b, int c);
    // The message box of a level (0 "Information", 1 "Warning", 2 "Error"), owned by parent
    // (none: owner-less). type 0 takes the level's icon; any other type is used unchanged.
    // Another level shows nothing and returns 0; otherwise the box's result.
    virtual int ShowMessageBox(kit::CWnd* parent, const char* text, int level, unsigned type);
    virtual void OpenAppFile(const char* fileName);

    // ShowMessageBox with the text of a string id.
    int ShowMessage(kit::CWnd* parent, unsigned stringId, int level, unsigned type);

    // Reads the language configuration file into m_languages and m_nLanguageSel.
    void LoadLanguages();
    // Writes m_nLanguageSel as [LAST] Sel of the same file; FALSE, with errno set, when that
    // fails.
    BOOL SaveLanguageSel();
    // The language configuration file: LanguageConfigPath unless the object knows its program
    // folder otherwise.
    virtual std::string LanguageConfigFile() const;

    std::vector<LanguageRecord> m_languages;
    int m_nLanguageSel = 0;
};

// The language configuration file of the program folder.
std::string LanguageConfigPath();

}  // namespace name_share
