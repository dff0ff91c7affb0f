// A language library (Varnel.so English, Tessup.so Chinese): one string table, looked up by
// text id. The frame analyser loads one of them from the program folder's language/ and binds
// LangLib_GetText by name.
#pragma once

#if defined(LANGLIB_BUILD)
#define LANGLIB_API extern "C" __attribute__((visibility("default")))
#else
#define LANGLIB_API extern "C"
#endif

// The UTF-8 text of id, owned by the library and valid while it is loaded; null when the
// table has no text of that id.
LANGLIB_API const char* LangLib_GetText(unsigned id);

using LangLib_GetTextFn = decltype(LangLib_GetText);

inline constexpr char kLangLibGetText[] = "LangLib_GetText";
