// The main program's application-wide object: display settings and the last device choice
// (korvane.ini), the device registry with its plug-ins (cfg.ini), the send list, the
// channel bookkeeping, the run-time display flags and the host binding.
#pragma once

#include "FrameCellFormatter.h"
#include "HostLibrary.h"
#include "TimedFrame.h"
#include "ferrolink.h"
#include "kit/file_writer.h"
#include "name_share/ControlIni.h"
#include "name_share/GenGlobal.h"
#include "name_share/Helpers.h"
#include "name_share/PluginChannel.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CKorvaneDoc;

// One registered line of cfg.ini and the binding of its plug-in.
struct DeviceRecord {
    std::string name;
    int devType = -1;
    int channelCount = 0;
    std::string pluginFile;  // a file name in the program folder's plugin/
    void* module = nullptr;  // null when the plug-in did not load
    PLUGIN_PrepareChannelFn* PLUGIN_PrepareChannel = nullptr;
    PLUGIN_OpenChannelFn* PLUGIN_OpenChannel = nullptr;
    PLUGIN_CloseChannelFn* PLUGIN_CloseChannel = nullptr;
    PLUGIN_DeleteChannelFn* PLUGIN_DeleteChannel = nullptr;
    PLUGIN_FilterFn* PLUGIN_Filter = nullptr;
    PLUGIN_DevInfoFn* PLUGIN_DevInfo = nullptr;
    PLUGIN_ReferenceFn* PLUGIN_Reference = nullptr;
    PLUGIN_SetLanguageFn* PLUGIN_SetLanguage = nullptr;
};

// Names a settings file that could not be saved on standard error, with errno's reason: at exit
// no window is left to tell it in, and a channel set-up goes on without its settings saved.
void ReportFailedSave(const std::string& file);

// The channel set-up of a new channel and of korvane.ini's default: 1000 kbit/s, one
// acceptance filter passing everything, normal mode.
CanInitConfig DefaultInitConfig();

// One opened channel. The counters are written by the receive and send threads and read
// and cleared by the UI thread.
struct ChannelDescriptor {
    DeviceRecord* device = nullptr;
    PluginChannel channel{};
    CanInitConfig init = DefaultInitConfig();
    std::atomic<uint64_t> rxCount{0};
    std::atomic<uint64_t> txCount{0};
    std::atomic<uint64_t> sendDurationMs{0};

    void ResetCounters();
};

// One row of the advanced send list.
struct SendListEntry {
    int enabled = 0;
    CanFrame frame{};
};

// Not ticked; frame 0, eight data bytes 00 01 .. 07.
SendListEntry DefaultSendListEntry();

class CCANGlobal : public name_share::CGenGlobal {
public:
    static constexpr int kSendListRows = 100;
    static constexpr int kMaxShowBuffer = 2500000;
    // Bounds of the bookkeeping tables.
    static constexpr int kOpenCountTypes = 50;
    static constexpr int kDeviceIndices = 8;
    static constexpr int kChannelsPerWord = 32;
    // cfg.ini lines read at most, whatever COUNT says.
    static constexpr int kMaxRegistryLines = 1000;

    // Reads cfg.ini and korvane.ini of programFolder (ending in "/"), loading the device
    // plug-ins from its plugin/, then the language list.
    explicit CCANGlobal(std::string programFolder = name_share::GetAppFolder());
    // Saves the exit's settings, and frees the bookkeeping.
    ~CCANGlobal() override;
    CCANGlobal(const CCANGlobal&) = delete;
    CCANGlobal& operator=(const CCANGlobal&) = delete;

    int GetDeviceCount() const;
    // The error box of a save of the user's file that failed (result): 61509 and, where a file
    // was under the chosen name, that it is kept as it was, since a save replaces a file only
    // once it is whole.
    int ShowSaveFailed(kit::CWnd* parent, kit::SaveResult result);
    // How frames are shown now, by ShowOriginalTime, ShowIDFmt and ShowIDType.
    korvane::DisplaySettings GetDisplaySettings() const;
    DeviceRecord* GetDevice(int index);
    // TRUE unless the device has a loaded plug-in with PLUGIN_OpenChannel.
    static BOOL IsDirectDevice(const DeviceRecord* device);
    // TRUE when one of the channels 0 to channelCount - 1 of the word is free.
    static BOOL HasFreeChannel(int channelCount, uint32_t inUse);
    // The eight channel-in-use words of devType, one per device index, made zeroed at the
    // first request.
    uint32_t* GetChannelBitmap(int devType);
    // Whether openCount has a slot for the device, and a channel-in-use word a bit for
    // the channel; callers refuse devices and channels outside them.
    static bool HasOpenCountSlot(int devType, int devIndex);
    static bool HasChannelBit(int devIndex, int canIndex);
    // The started channels of a directly driven device (HasOpenCountSlot must hold).
    BYTE& OpenCount(int devType, int devIndex);

    // Loads and binds the device's plug-in unless it has one; TRUE when it has a module.
    BOOL LoadPlugin(DeviceRecord& device);
    // Frees every device's plug-in and unbinds its entry points.
    void FreePlugins();
    // Binds the host library of the program folder (m_host.Free releases it).
    void BindHost();

    // The last channel set-up of korvane.ini, or DefaultInitConfig.
    void ReadInitConfig(CanInitConfig& config);
    // Saves config in korvane.ini; a save that fails is named on standard error.
    void WriteInitConfig(CanInitConfig config);

    // The stored frame of frame with the local time now. Any thread.
    static void MakeTimedFrame(CanFrame frame, _TM_OBJ& timed);

    void InitSendList();
    void LoadSettings();
    // FALSE, with errno set, when korvane.ini could not be written.
    BOOL SaveSettings();
    // korvane.ini (SaveSettings) and the language selection, each that fails named on standard
    // error. Touches no window.
    void SaveExitSettings();
    void DeleteChannels();
    void FreeChannelBitmaps();

    const std::string& ProgramFolder() const { return m_programFolder; }
    // language/config.ini of the program folder.
    std::string LanguageConfigFile() const override;

    std::atomic<int> ShowIDFmt{0};  // read by the send thread
    int ShowIDType = 2;
    int ShowBuffer = 3000;
    int ShowOriginalTime = 1;
    int Type = -1;
    int Index = -1;
    std::array<SendListEntry, kSendListRows> m_sendList;
    std::atomic<int> m_bPause{0};
    std::atomic<int> m_bScroll{1};
    std::atomic<int> m_bShowSent{1};
    std::vector<std::unique_ptr<ChannelDescriptor>> m_channels;
    std::map<int, std::array<uint32_t, kDeviceIndices>> channelsInUse;
    std::vector<CKorvaneDoc*> m_documents;
    std::array<BYTE, kOpenCountTypes * kDeviceIndices> openCount{};
    CHostLibrary m_host;
    std::vector<DeviceRecord> m_devices;

private:
    std::string KorvaneIniPath() const;
    void LoadDevices();
    // From korvane.ini, read once for both.
    void LoadLastSet(name_share::CControlIni& ini);
    void LoadSendList(name_share::CControlIni& ini);

    std::string m_programFolder;
};
