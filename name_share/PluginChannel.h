// The records that cross between the main program and a device plug-in, and the types of
// the plug-in's eight exports, which the main program binds by name.
#pragma once

#include "ferrolink.h"

#include <cstddef>
#include <cstdint>

// The plug-in's state of one channel; created and owned by the plug-in.
struct PluginChannelState {
    int32_t opened;        // 1 while the channel is started
    int32_t channelCount;  // channels of the device model
    uint32_t baud;         // bit rate in bit/s
    CanInitConfig init;
};

// One channel as the main program hands it to the plug-in's channel exports.
struct PluginChannel {
    int32_t devType;
    int32_t devIndex;
    int32_t canIndex;
    PluginChannelState* state;  // the plug-in's; the main program only keeps it
};

static_assert(sizeof(PluginChannelState) == 28);
static_assert(offsetof(PluginChannelState, baud) == 8 && offsetof(PluginChannelState, init) == 12);
static_assert(offsetof(PluginChannel, canIndex) == 8);
// The state pointer follows canIndex at the first offset a pointer may take.
static_assert(offsetof(PluginChannel, state) == (sizeof(void*) == 4 ? 12 : 16));

using PLUGIN_PrepareChannelFn = int32_t(int32_t devType, PluginChannel* channels /* four */, int32_t* startFlag,
                                        void* ignored);
using PLUGIN_OpenChannelFn = int32_t(PluginChannel* channel);
using PLUGIN_CloseChannelFn = int32_t(PluginChannel* channel);
using PLUGIN_DeleteChannelFn = int32_t(PluginChannel* channel);
using PLUGIN_FilterFn = void(PluginChannel* channel);
using PLUGIN_DevInfoFn = int32_t(PluginChannel* channel);
using PLUGIN_ReferenceFn = void(PluginChannel* channel);
using PLUGIN_SetLanguageFn = void(const char* xmlFile);
