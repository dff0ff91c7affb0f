// Any bytes as every ini file of a program folder at once (cfg.ini, korvane.ini,
// language/config.ini and ferrolink.ini), each reader finding its own sections in them: the
// device registry with its plug-in attempts, the display settings, the send list and the channel
// set-up of korvane.ini, the language list, and the library's settings of a registered device
// type. Reading must neither crash nor hang, and what korvane writes at exit must read back as it
// was.
#include "CANGlobal.h"
#include "TempDir.h"
#include "ferrolink_config.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr const char* kFiles[] = {"cfg.ini", "korvane.ini", "language/config.ini", "ferrolink.ini"};

void Require(bool holds)
{
    if (!holds) std::abort();
}

// What a run of the program keeps of korvane.ini and of the language choice.
struct Settings {
    korvane::DisplaySettings display;
    int showBuffer = 0;
    int type = 0;
    int index = 0;
    std::array<SendListEntry, CCANGlobal::kSendListRows> sendList;
    int languageSel = 0;
};

Settings SettingsOf(const CCANGlobal& global)
{
    return {global.GetDisplaySettings(), global.ShowBuffer,    global.Type, global.Index,
            global.m_sendList,           global.m_nLanguageSel};
}

bool SameEntry(const SendListEntry& a, const SendListEntry& b)
{
    return a.enabled == b.enabled && std::memcmp(&a.frame, &b.frame, sizeof a.frame) == 0;
}

bool operator==(const Settings& a, const Settings& b)
{
    return a.display.showOriginalTime == b.display.showOriginalTime && a.display.showIDFmt == b.display.showIDFmt &&
           a.display.showIDType == b.display.showIDType && a.showBuffer == b.showBuffer && a.type == b.type &&
           a.index == b.index && std::equal(a.sendList.begin(), a.sendList.end(), b.sendList.begin(), SameEntry) &&
           a.languageSel == b.languageSel;
}

// The library's settings of the first registered device type and the names of its last
// channel. Any other type's settings are read by the same code, and every key read parses the
// whole file again: one type keeps an input's cost independent of its number of devices.
void ReadDeviceSettings(CCANGlobal& global)
{
    const ferrolink::FerrolinkConfig config(global.ProgramFolder() + "ferrolink.ini");
    config.Pacing();
    const DeviceRecord* device = global.GetDevice(0);
    if (!device) return;
    const auto type = static_cast<uint32_t>(device->devType);
    const uint32_t lastChannel = config.Device(type).channelCount - 1;
    config.BusName(type, 0, lastChannel);
    config.InterfaceName(type, 0, lastChannel);
}

// A channel set-up stored in korvane.ini reads back unchanged.
void StoreInitConfig(CCANGlobal& global, std::string_view bytes)
{
    CanInitConfig written{};
    std::memcpy(&written, bytes.data(), std::min(bytes.size(), sizeof written));
    global.WriteInitConfig(written);
    CanInitConfig read{};
    global.ReadInitConfig(read);
    Require(std::memcmp(&read, &written, sizeof read) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every exit of korvane saves and syncs two files: in memory where the system has room.
    static const testsupport::TempDir folder(testsupport::MemoryFolder());
    const std::string program = folder.path().string() + "/";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* file : kFiles) folder.write(file, text);
    Settings saved;
    {
        CCANGlobal global(program);
        ReadDeviceSettings(global);
        CanInitConfig config{};
        global.ReadInitConfig(config);
        StoreInitConfig(global, text);
        saved = SettingsOf(global);
    }  // writes korvane.ini and the language choice
    Require(SettingsOf(CCANGlobal(program)) == saved);
    return 0;
}
