/*
 * Implements the application-wide base: message boxes chosen by level from a fixed table, popup
 * menus from the resource manager, and the language list read from language/config.ini in the
 * module's folder. LoadLanguages parses each numbered entry of [LANGUAGES] into a LanguageRecord,
 * and SaveLanguageSel writes the selection back to [LAST] Sel.
 */
#include "GenGlobal.h"

#include "ControlIni.h"
#include "Helpers.h"

#include "kit/menu.h"
#include "kit/msgbox.h"
#include "kit/resources.h"
#include "kit/shell.h"
#include "kit/window.h"

#include <QCursor>
#include <QWidget>


#include <cstdlib>
#include <iterator>

namespace name_share {
namespace {

constexpr MessageBoxLevel kLevels[] = {
    {"Information", 0x40},
    {"Warning", 0x20},
    {"Error", 0x10},
};

// Field index of a "|"-separated entry; missing fields are empty.
std::string Field(const std::string& entry, int index)
{
    // Example: for "1|2|x", index 1 skips one separator and returns "2", and index 2 returns "x"
    // up to the end; for an index past the last separator the result is empty.
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = entry.find('|', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    return entry.substr(start, entry.find('|', start) - start);
}

LanguageRecord ParseLanguage(const std::string& entry)
{
    LanguageRecord record;
    // atoi gives 0 for an empty or non-numeric field.
    record.primary = std::atoi(Field(entry, 0).c_str());
    record.sub = std::atoi(Field(entry, 1).c_str());
    record.locale = Field(entry, 2);
    record.xmlFile = Field(entry, 3);
    record.displayName = Field(entry, 4);
    return record;
}

}  // namespace

bool FindMessageBoxLevel(int level, MessageBoxLevel& style)
{
    // Bounds check before indexing the three-entry table.
    if (level < 0 || level >= static_cast<int>(std::size(kLevels))) return false;
    style = kLevels[level];
    return true;
}

std::string LanguageConfigPath()
{
    // The folder is spelled in lower case for reading and writing alike.
    return GetAppFolder() + "language/config.ini";
}

void CGenGlobal::ShowPopupMenu(unsigned menuId, int subMenuIndex, kit::CWnd* window)
{
    kit::CMenu menu;
    if (!kit::XTPResourceManager()->LoadMenu(&menu, menuId)) return;
    const QPoint cursor = QCursor::pos();
    const kit::CMenu* popup = menu.GetSubMenu(subMenuIndex);
    if (window && window->GetWidget()) {
        window->GetWidget()->raise();
        window->GetWidget()->activateWindow();
    }
    if (popup) popup->TrackPopupMenu(kit::TPM_RIGHTBUTTON, cursor.x(), cursor.y(), window);
    // The loaded menu is destroyed whether or not a popup was shown.
    menu.DestroyMenu();
}

// Virtual; the default discards the text.
void CGenGlobal::OutputText(const char*, int, int, int) {}

void CGenGlobal::OutputTextById(unsigned stringId, int a, int b, int c)
{
    OutputText(LoadResString(stringId).c_str(), a, b, c);
}

int CGenGlobal::ShowMessageBox(kit::CWnd* parent, const char* text, int level, unsigned type)
{
    MessageBoxLevel style{};
    if (!FindMessageBoxLevel(level, style)) return 0;
    // type 0 takes the level's own box type: level 2 with type 0 uses 0x10.
    return kit::MessageBox(parent, text ? text : "", style.caption, type == 0 ? style.type : type);
}

int CGenGlobal::ShowMessage(kit::CWnd* parent, unsigned stringId, int level, unsigned type)
{
    return ShowMessageBox(parent, LoadResString(stringId).c_str(), level, type);
}

void CGenGlobal::OpenAppFile(const char* fileName)
{
    // A null name opens the program folder itself.
    kit::OpenWithDesktop(GetAppFolder() + (fileName ? fileName : ""));
}

std::string CGenGlobal::LanguageConfigFile() const
{
    return LanguageConfigPath();
}

void CGenGlobal::LoadLanguages()
{
    CControlIni ini;
    ini.SetFile(LanguageConfigFile());
    // Parses the file once, since every language entry is another read.
    ini.LoadFile();
    int count = 0;
    ini.ReadInt("LANGUAGES", "Count", &count, FALSE, 0);
    // Keys are read until Count; keys missing from the file give empty records, so a Count
    // far beyond the keys present is bounded by what a language list can sensibly hold.
    constexpr int kMaxLanguages = 1000;
    for (int i = 0; i < count && i < kMaxLanguages; ++i) {
        char entry[100];
        // Each entry is cut to 99 bytes; a missing key gives an empty buffer, which parses to a
        // record of zeros and empty texts.
        ini.ReadString("LANGUAGES", std::to_string(i).c_str(), entry, sizeof entry, nullptr);
        m_languages.push_back(ParseLanguage(entry));
    }
    // A missing Sel leaves the selection at 0.
    ini.ReadInt("LAST", "Sel", &m_nLanguageSel, FALSE, 0);
}

BOOL CGenGlobal::SaveLanguageSel()
{
    CControlIni ini;
    ini.SetFile(LanguageConfigFile());
    return ini.WriteInt("LAST", "Sel", m_nLanguageSel, FALSE);
}

}  // namespace name_share
