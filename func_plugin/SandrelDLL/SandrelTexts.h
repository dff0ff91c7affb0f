// The frame analyser's texts by id (the ids of SandrelDLLIds.h): from the loaded language
// library, else from the plug-in's own string table (Chinese). Window's thread only.
#pragma once

#include "kit/wintypes.h"
#include "langlib.h"

#include <string>

// The lookup of the loaded language library; null when none is loaded.
void SetLanguageTable(LangLib_GetTextFn* lookup);

// Empty when neither has a text of id.
std::string LoadSandrelText(UINT id);
