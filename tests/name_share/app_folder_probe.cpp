// A shared object with the base library compiled in. The tests copy it into a temporary
// program folder and load it from there, so that its module folder is that program folder.
#include "name_share/GenGlobal.h"
#include "name_share/Helpers.h"
#include "name_share/XTPResourceManagerXMLEx.h"

#include <cstring>
#include <string>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void CopyOut(const std::string& text, char* out, int size)
{
    std::strncpy(out, text.c_str(), static_cast<std::size_t>(size - 1));
    out[size - 1] = '\0';
}

}  // namespace

PROBE_EXPORT void probe_app_folder(char* out, int size)
{
    CopyOut(name_share::GetAppFolder(), out, size);
}

// Loads the language list and describes it as lines "primary|sub|locale|xml|name", then
// "sel=N"; when newSel >= 0, saves it as the selection afterwards.
PROBE_EXPORT void probe_languages(int newSel, char* out, int size)
{
    name_share::CGenGlobal global;
    global.LoadLanguages();
    std::string text;
    for (const auto& l : global.m_languages) {
        text += std::to_string(l.primary) + "|" + std::to_string(l.sub) + "|" + l.locale + "|" + l.xmlFile + "|" +
                l.displayName + "\n";
    }
    text += "sel=" + std::to_string(global.m_nLanguageSel);
    CopyOut(text, out, size);
    if (newSel >= 0) {
        global.m_nLanguageSel = newSel;
        global.SaveLanguageSel();
    }
}

// Installs the language file as the probe's own resource manager (empty path: the kit's own)
// and gives string id through it.
PROBE_EXPORT void probe_installed_string(const char* languageFile, unsigned id, char* out, int size)
{
    kit::SetResourceManager(*languageFile ? new CXTPResourceManagerXMLEx(languageFile) : nullptr);
    CopyOut(name_share::LoadResString(id), out, size);
}
