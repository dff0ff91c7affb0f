#include "PellixApp.h"

#include "kit/resources.h"

#include <string_view>
#include <utility>

std::string_view PellixResourceXml();

CPellixApp::CPellixApp()
{
    kit::LoadModuleResources(PellixResourceXml());
}

CPellixApp::~CPellixApp()
{
    // Each close takes its window out of the map; taking the map first makes sure the loop
    // ends even for a window whose close cannot run any more.
    for (const auto& [host, window] : std::exchange(m_windows, {})) window->Close();
}

void CPellixApp::OpenWnd(HWND host, uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex)
{
    if (!host || !IsWindow(host) || m_windows.contains(host)) return;
    auto* window = new CDlgFileSend(host, deviceType, deviceIndex, canIndex, m_language, this);
    if (!window->Create()) {
        delete window;
        return;
    }
    m_windows.emplace(host, window);
}

void CPellixApp::CloseWnd(HWND host)
{
    if (CDlgFileSend* window = FindWindow(host)) window->Close();
}

void CPellixApp::SetLanguage(int32_t language)
{
    m_language = language;
    for (const auto& [host, window] : m_windows) window->SetLanguage(language);
}

CDlgFileSend* CPellixApp::FindWindow(HWND host) const
{
    const auto it = m_windows.find(host);
    return it == m_windows.end() ? nullptr : it->second;
}

void CPellixApp::OnClose(HWND host)
{
    m_windows.erase(host);
}
