// What the test device plug-in (test_device_plugin.cpp) tells through its export TestPlugin_Log.
#pragma once

#include "name_share/PluginChannel.h"

#include <string>

// The channel state's set-up as the last PLUGIN_OpenChannel found it, the filter calls, and
// the language files PLUGIN_SetLanguage was given, separated by blanks.
struct TestPluginLog {
    int32_t opened = 0;
    int32_t openedWithState = 0;
    CanInitConfig openedInit{};
    int32_t filterCalls = 0;
    std::string languageFiles;
};

using TestPlugin_LogFn = TestPluginLog*();
