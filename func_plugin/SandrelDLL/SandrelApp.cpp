#include "SandrelApp.h"

#include "SandrelResources.h"
#include "SandrelTexts.h"

#include <QCoreApplication>

#include <dlfcn.h>

#include <climits>
#include <utility>

namespace {

constexpr char kLanguageFolder[] = "/language/";
const char* LanguageLibraryOf(int32_t code)
{
    switch (code) {
    case LANG_CHINESE: return "Tessup.so";
    case LANG_ENGLISH: return "Varnel.so";
    default: return nullptr;
    }
}

void StopAndDestroy(CSandrelDlg& window)
{
    if (window.m_bClosing) return;
    window.KillTimer(CSandrelDlg::kRefreshTimer);
    window.m_bClosing = 1;
    window.DestroyWindow();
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
    if (!host || !::IsWindow(host)) return;
    {
        std::lock_guard guard(m_lock);
        if (m_windows.contains(host)) return;
    }
    auto* window = new CSandrelDlg(m_programFolder);
    window->m_hHostWnd = host;
    window->m_pCloseListener = this;
    if (!window->Create(CSandrelDlg::IDD)) {
        delete window;
        return;
    }
    window->ShowWindow(TRUE);
    std::lock_guard guard(m_lock);
    m_windows.emplace(host, window);
}

void CSandrelDLLApp::PostFrames(HWND host, const CanFrame* frames, uint32_t count, uint8_t direction)
{
    if (!frames || count == 0 || count > INT32_MAX) return;
    std::lock_guard guard(m_lock);
    const auto it = m_windows.find(host);
    if (it == m_windows.end() || !it->second) return;
    CSandrelDlg& window = *it->second;
    window.m_inbox.Append(window.GetSafeHwnd(), frames, count, direction);
}

void CSandrelDLLApp::CloseWindow(HWND host)
{
    CSandrelDlg* window = nullptr;
    {
        std::lock_guard guard(m_lock);
        const auto it = m_windows.find(host);
        if (it == m_windows.end()) return;
        window = it->second;
        m_windows.erase(it);
    }
    if (window) StopAndDestroy(*window);
}

void CSandrelDLLApp::CloseAllWindows()
{
    std::lock_guard guard(m_lock);
    for (const auto& [host, window] : m_windows) {
        if (window) StopAndDestroy(*window);
    }
    m_windows.clear();
}

void CSandrelDLLApp::RemoveWindow(HWND host)
{
    std::lock_guard guard(m_lock);
    m_windows.erase(host);
}

void CSandrelDLLApp::SetLanguage(int32_t code)
{
    FreeLanguageLibrary();
    if (const char* file = LanguageLibraryOf(code)) {
        const std::string path = m_programFolder + kLanguageFolder + file;
        m_hLanguageLib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_hLanguageLib) SetLanguageTable(reinterpret_cast<LangLib_GetTextFn*>(dlsym(m_hLanguageLib, kLangLibGetText)));
    }
    std::lock_guard guard(m_lock);
    for (const auto& [host, window] : m_windows) {
        window->LoadTexts();
        window->ApplyTexts();
        window->Invalidate();
    }
}

void CSandrelDLLApp::ReadLanguageSetting()
{
    if (const std::optional<int32_t> saved = SavedLanguage(m_programFolder)) SetLanguage(*saved);
}

CSandrelDlg* CSandrelDLLApp::FindWindow(HWND host) const
{
    std::lock_guard guard(m_lock);
    const auto it = m_windows.find(host);
    return it == m_windows.end() ? nullptr : it->second;
}

void CSandrelDLLApp::OnClose(HWND host) { RemoveWindow(host); }

void CSandrelDLLApp::FreeLanguageLibrary()
{
    if (!m_hLanguageLib) return;
    SetLanguageTable(nullptr);
    dlclose(m_hLanguageLib);
    m_hLanguageLib = nullptr;
}
