// A device plug-in for the binding tests. Built with all eight exports, or with
// PARTIAL_PLUGIN with only PLUGIN_PrepareChannel, PLUGIN_DevInfo and PLUGIN_SetLanguage.
// Each export answers with a value that shows which one was reached; TestPlugin_Log tells what
// the channel exports were given.
#include "TestDevicePlugin.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
TestPluginLog g_log;
}

PLUGIN_EXPORT TestPluginLog* TestPlugin_Log()
{
    return &g_log;
}

PLUGIN_EXPORT int32_t PLUGIN_PrepareChannel(int32_t devType, PluginChannel* channels, int32_t* startFlag, void*)
{
    for (int i = 0; i < 4; ++i) channels[i].devType = devType;
    *startFlag = 1;
    return 2;
}

PLUGIN_EXPORT int32_t PLUGIN_DevInfo(PluginChannel* channel)
{
    return 1000 + channel->canIndex;
}

PLUGIN_EXPORT void PLUGIN_SetLanguage(const char* xmlFile)
{
    g_log.languageFiles += (g_log.languageFiles.empty() ? "" : " ") + std::string(xmlFile);
}

#if !defined(PARTIAL_PLUGIN)
PLUGIN_EXPORT int32_t PLUGIN_OpenChannel(PluginChannel* channel)
{
    ++g_log.opened;
    g_log.openedWithState = channel->state != nullptr;
    if (channel->state) g_log.openedInit = channel->state->init;
    return 100 + channel->canIndex;
}

PLUGIN_EXPORT int32_t PLUGIN_CloseChannel(PluginChannel*)
{
    return 1;
}

PLUGIN_EXPORT int32_t PLUGIN_DeleteChannel(PluginChannel*)
{
    return 1;
}

PLUGIN_EXPORT void PLUGIN_Filter(PluginChannel*)
{
    ++g_log.filterCalls;
}

PLUGIN_EXPORT void PLUGIN_Reference(PluginChannel*) {}
#endif
