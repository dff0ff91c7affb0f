/*
 * Keeps the plug-in's windows and its language. OpenWindow builds one analyser window per host and
 * makes itself that window's close listener. PostFrames copies the host's frames into the inbox of
 * that host's window. SetLanguage swaps the dlopen'ed language library whose text function
 * SetLanguageTable installs, then relabels every open window.
 */
#include "SandrelApp.h"

#include "SandrelResources.h"
#include "SandrelTexts.h"

#include <QCoreApplication>

#include <dlfcn.h>

#include <climits>
#include <memory>
#include <utility>

namespace {

constexpr char kLanguageFolder[] = "/language/";
// Maps a language code to its library file under language/. Unknown codes get no file, so
// SetLanguage ends with no library loaded.
const char* LanguageLibraryOf(int32_t code)
{
    switch (code) {
    case LANG_CHINESE: return "Tessup.so";
    case LANG_ENGLISH: return "Varnel.so";
    default: return nullptr;
    }
}

}  // namespace

CSandrelDLLApp::CSandrelDLLApp(std::string programFolder) : m_programFolder(std::move(programFolder))
{
    LoadSandrelResources();
    ReadLanguageSetting();
}

CSandrelDLLApp::~CSandrelDLLApp()
{
    FreeLanguageLibrary();
    if (QCoreApplication::instance()) CloseAllWindows();
}

void CSandrelDLLApp::OpenWindow(HWND host)
{
    OpenWindowWith(host, [&] {
        auto window = std::make_unique<CSandrelDlg>(m_programFolder);
        window->m_hHostWnd = host;
        window->m_pCloseListener = this;
        return window;
    });
}

void CSandrelDLLApp::PostFrames(HWND host, const CanFrame* frames, uint32_t count, uint8_t direction)
{
    // A count above INT32_MAX would be negative as a signed count, so such calls are dropped like
    // empty ones.
    if (!frames || count == 0 || count > INT32_MAX) return;
    WithWindow(host,
               [&](CSandrelDlg& window) { window.m_inbox.Append(window.GetSafeHwnd(), frames, count, direction); });
}

void CSandrelDLLApp::SetLanguage(int32_t code)
{
    FreeLanguageLibrary();
    if (const char* file = LanguageLibraryOf(code)) {
        const std::string path = m_programFolder + kLanguageFolder + file;
        m_hLanguageLib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        // If dlsym finds no symbol, the table is set to null. If dlopen fails, the table stays
        // null from FreeLanguageLibrary.
        if (m_hLanguageLib) SetLanguageTable(reinterpret_cast<LangLib_GetTextFn*>(dlsym(m_hLanguageLib, kLangLibGetText)));
    }
    // Every window reloads and reapplies its texts, even when no library could be loaded.
    ForEachWindow([](CSandrelDlg& window) {
        window.LoadTexts();
        window.ApplyTexts();
        window.Invalidate();
    });
}

void CSandrelDLLApp::ReadLanguageSetting()
{
    if (const std::optional<int32_t> saved = SavedLanguage(m_programFolder)) SetLanguage(*saved);
}

void CSandrelDLLApp::FreeLanguageLibrary()
{
    if (!m_hLanguageLib) return;
    // The table is detached before dlclose, so no text lookup calls into the unloaded library.
    SetLanguageTable(nullptr);
    dlclose(m_hLanguageLib);
    m_hLanguageLib = nullptr;
}
