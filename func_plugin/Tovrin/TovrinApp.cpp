#include "TovrinApp.h"

#include "kit/resources.h"

#include <string_view>
#include <utility>

std::string_view TovrinResourceXml();

CTovrinApp::CTovrinApp(std::string programFolder) : m_programFolder(std::move(programFolder))
{
    kit::LoadModuleResources(TovrinResourceXml());
}

CTovrinApp::~CTovrinApp()
{
    // Each close takes its window out of the map; taking the map first makes sure the loop
    // ends even for a window whose close cannot run any more.
    for (const auto& [host, window] : std::exchange(m_windows, {})) window->Close();
}

void CTovrinApp::OpenWnd(HWND host, uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex)
{
    if (!host || !IsWindow(host) || m_windows.contains(host)) return;
    ReadLanguageSetting();
    auto* window = new CErrorInfoDlg(host, deviceType, deviceIndex, canIndex, m_language, this);
    if (!window->Create()) {
        delete window;
        return;
    }
    m_windows.emplace(host, window);
}

void CTovrinApp::CloseWnd(HWND host)
{
    if (CErrorInfoDlg* window = FindWindow(host)) window->Close();
}

void CTovrinApp::SetLanguage(int32_t language)
{
    m_hostChoseLanguage = true;
    ApplyLanguage(language);
}

void CTovrinApp::ApplyLanguage(int32_t language)
{
    m_language = language;
    for (const auto& [host, window] : m_windows) window->SetLanguage(language);
}

// The main program writes its choice only when it exits, so once the host has told a language
// the file can only be older than it.
void CTovrinApp::ReadLanguageSetting()
{
    if (m_hostChoseLanguage) return;
    if (const std::optional<int32_t> saved = SavedLanguage(m_programFolder)) ApplyLanguage(*saved);
}

CErrorInfoDlg* CTovrinApp::FindWindow(HWND host) const
{
    const auto it = m_windows.find(host);
    return it == m_windows.end() ? nullptr : it->second;
}

void CTovrinApp::OnClose(HWND host)
{
    m_windows.erase(host);
}
