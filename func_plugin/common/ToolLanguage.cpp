/*
 * Reads the main program's saved language entry from its ini file, turning entry 0 or 1 into a
 * tool language value.
 */
#include "ToolLanguage.h"

#include "kit/profile.h"

#include <charconv>

std::optional<int32_t> SavedLanguage(const std::string& programFolder)
{
    std::string text;
    if (!kit::ReadProfileString(programFolder + "/language/config.ini", "LAST", "Sel", text)) return std::nullopt;
    // The leading decimal number, as an ini integer is read.
    int entry = -1;
    // from_chars takes no leading '+', so it is skipped first: "+1x" reads 1 and gives
    // LANG_ENGLISH, while text with no digits leaves entry at -1 and gives nothing.
    std::from_chars(text.data() + (text.starts_with('+') ? 1 : 0), text.data() + text.size(), entry);
    if (entry == 0) return LANG_CHINESE;
    if (entry == 1) return LANG_ENGLISH;
    return std::nullopt;
}
