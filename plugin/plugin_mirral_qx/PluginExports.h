// The plug-in's eight exports, with C linkage under their plain names, as the main program binds
// them. All run on the main program's UI thread, one at a time.
//
// Every export that takes a channel record does nothing for a null record or one whose device
// index is outside 0-7, whose CAN channel is outside 0-3 or whose state is null
// (PLUGIN_OpenChannel then returns 0, the others 1).
#pragma once

#include "name_share/PluginChannel.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// Shows the open-device dialog for the four records (each gets devType); on OK the number of
// records it prepared (1 to 4), with *startFlag 1 for OK-and-start; 0 when cancelled, and at
// once, showing nothing, when channels or startFlag is null.
PLUGIN_EXPORT int32_t PLUGIN_PrepareChannel(int32_t devType, PluginChannel* channels, int32_t* startFlag,
                                            void* ignored);
// Starts the channel, opening its device for the first started channel of its index; 1 started
// (also when it already was), 0 failed after the plug-in's own message.
PLUGIN_EXPORT int32_t PLUGIN_OpenChannel(PluginChannel* channel);
// Stops a started channel, closing its device with the last started channel of its index.
PLUGIN_EXPORT int32_t PLUGIN_CloseChannel(PluginChannel* channel);
// Stops the channel, frees its state (the record's state becomes null) and offers the channel
// again.
PLUGIN_EXPORT int32_t PLUGIN_DeleteChannel(PluginChannel* channel);
// The filter list of the channel's device index, modally.
PLUGIN_EXPORT void PLUGIN_Filter(PluginChannel* channel);
// The board information of the channel's device in a message box.
PLUGIN_EXPORT int32_t PLUGIN_DevInfo(PluginChannel* channel);
// The error records of the channel, modally.
PLUGIN_EXPORT void PLUGIN_Reference(PluginChannel* channel);
// Installs the plug-in's language file for the main program's language file name (a plain
// file name; anything else changes nothing). A file that does not load changes nothing.
PLUGIN_EXPORT void PLUGIN_SetLanguage(const char* xmlFile);
