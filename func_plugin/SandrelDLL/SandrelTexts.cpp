/*
 * Looks each text up in the language library's table when one is set, and otherwise in the
 * plug-in's own string table.
 */
#include "SandrelTexts.h"

#include "kit/module_strings.h"

namespace {

LangLib_GetTextFn* g_languageTable = nullptr;

}  // namespace

void SetLanguageTable(LangLib_GetTextFn* lookup) { g_languageTable = lookup; }

std::string LoadSandrelText(UINT id)
{
    if (g_languageTable) {
        if (const char* text = g_languageTable(id)) return text;
    }
    std::string text;
    kit::FindModuleString(id, text);
    return text;
}
