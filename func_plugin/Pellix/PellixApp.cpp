/*
 * Creates the host's file-send windows and hands the chosen language to every window. The built-in
 * resources are loaded when the application is constructed.
 */
#include "PellixApp.h"

#include "kit/resources.h"

#include <memory>
#include <string_view>

std::string_view PellixResourceXml();

CPellixApp::CPellixApp()
{
    kit::LoadModuleResources(PellixResourceXml());
}

CPellixApp::~CPellixApp()
{
    CloseAllWindows();
}

void CPellixApp::OpenWindow(HWND host, const ToolChannel& channel)
{
    // Each new window is created with the language chosen at that moment.
    OpenWindowWith(host, [&] { return std::make_unique<CDlgFileSend>(host, channel, m_language, this); });
}

void CPellixApp::SetLanguage(int32_t language)
{
    m_language = language;
    ForEachWindow([language](CDlgFileSend& window) { window.SetLanguage(language); });
}
