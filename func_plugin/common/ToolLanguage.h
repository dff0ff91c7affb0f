// The languages the host hands the tool plug-ins, the texts the tools choose in code, and the
// main program's saved choice that holds until the host names one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

inline constexpr int32_t LANG_CHINESE = 4;
inline constexpr int32_t LANG_ENGLISH = 9;

// A text in both languages: Chinese for LANG_CHINESE, English for any other language value.
struct ToolText {
    const char* chinese;
    const char* english;

    const char* In(int32_t language) const { return language == LANG_CHINESE ? chinese : english; }
};

// The choice the main program saved at its last exit ([LAST] Sel of language/config.ini in
// programFolder): LANG_CHINESE for entry 0, LANG_ENGLISH for entry 1, nothing otherwise.
std::optional<int32_t> SavedLanguage(const std::string& programFolder);
