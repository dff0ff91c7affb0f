// The plug-in's one global object: the channels that the open-device dialog has handed out, the
// started channels of each device index, and where the plug-in's own files lie.
#pragma once

#include "name_share/GenGlobal.h"
#include "name_share/PluginChannel.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

class CGlobal : public name_share::CGenGlobal {
public:
    static constexpr int32_t kDeviceType = 31;  // the MIRRAL-QX
    static constexpr int kDeviceIndexes = 8;
    static constexpr int kChannelsPerDevice = 4;
    using ChannelWords = std::array<uint32_t, kDeviceIndexes>;

    // Reads the language list, as every application-wide object does; the plug-in makes no use
    // of it.
    CGlobal();
    // Writes the language selection read at load into the language folder under the plug-in's
    // folder (nothing when that folder does not exist).
    ~CGlobal() override;
    CGlobal(const CGlobal&) = delete;
    CGlobal& operator=(const CGlobal&) = delete;

    void OutputText(const char* text, int a, int b, int c) override;

    // Word n of devType's array belongs to device index n; bit c set: CAN channel c is handed
    // out. The array is made zeroed at the first request.
    ChannelWords& ChannelsInUse(int32_t devType);
    // Whether the record names a device index (0 to 7) and CAN channel (0 to 3) of this model.
    static bool IsServedChannel(const PluginChannel& channel);

    // The plug-in's folder, with a trailing "/".
    std::string PluginFolder() const;
    // mirral-qx.ini in the plug-in's folder.
    std::string IniPath() const;
    // The plug-in's own language file for the main program's language file name xmlFile: the
    // plug-in's file name up to its last "." (plugin_mirral_qx), "_" and xmlFile, in its folder.
    std::string LanguageFilePath(const std::string& xmlFile) const;

    std::map<int32_t, ChannelWords> channelsInUse;
    std::array<int32_t, kDeviceIndexes> openCount{};  // started channels per device index
    std::string m_strModuleFile;                       // the plug-in file, found at load
};

extern CGlobal theGlobal;
