#include "TovrinApp.h"

#include "kit/resources.h"

#include <memory>
#include <string_view>
#include <utility>

std::string_view TovrinResourceXml();

CTovrinApp::CTovrinApp(std::string programFolder) : m_programFolder(std::move(programFolder))
{
    kit::LoadModuleResources(TovrinResourceXml());
}

CTovrinApp::~CTovrinApp()
{
    CloseAllWindows();
}

void CTovrinApp::OpenWindow(HWND host, const ToolChannel& channel)
{
    OpenWindowWith(host, [&] {
        ReadLanguageSetting();
        return std::make_unique<CErrorInfoDlg>(host, channel, m_language, this);
    });
}

void CTovrinApp::SetLanguage(int32_t language)
{
    m_hostChoseLanguage = true;
    ApplyLanguage(language);
}

void CTovrinApp::ApplyLanguage(int32_t language)
{
    m_language = language;
    ForEachWindow([language](CErrorInfoDlg& window) { window.SetLanguage(language); });
}

// The main program writes its choice only when it exits, so once the host has told a language
// the file can only be older than it.
void CTovrinApp::ReadLanguageSetting()
{
    if (m_hostChoseLanguage) return;
    if (const std::optional<int32_t> saved = SavedLanguage(m_programFolder)) ApplyLanguage(*saved);
}
