/*
 * Keeps the program's shared state: the device list read from cfg.ini with each device's plug-in
 * loaded by dlopen, plus the display settings and send list kept under [LastSet] of korvane.ini,
 * and the channel bookkeeping. The constructor fills the send list with defaults before loading
 * settings, so rows missing from the file stay default. The destructor saves the settings and the
 * language choice before clearing channels and bitmaps. Send-list rows are stored as "enabled|hex"
 * values, with ToBytes and FromBytes turning a frame into bytes and back. Failed saves on the exit
 * path are reported on stderr, not returned.
 */
#include "CANGlobal.h"

#include "korvaneIds.h"
#include "name_share/ControlIni.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr const char* kLastSet = "LastSet";
constexpr const char* kDeviceInfo = "DEVICEINFO";
constexpr const char* kInitConfigKey = "GenCANInitCfg";
// Sets the size of a frame's byte image and so of a send-list value, two hex digits per byte.
constexpr std::size_t kFrameBytes = sizeof(CanFrame);

using FrameBytes = std::array<uint8_t, kFrameBytes>;

// Removes the listed blanks from both ends: " a b\t" gives "a b", and a text of blanks only gives
// an empty view.
std::string_view Trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The decimal number at the start of text (after white space, with an optional sign), 0
// when there is none, held to the range of int.
int LeadingNumber(const std::string& text)
{
    // strtoll saturates on overflow and the clamp then maps the result into int, so "99999999999"
    // gives INT_MAX; text without digits gives 0.
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

// Splits at every '|' and trims each field, so n bars give n + 1 fields: "a||b " gives "a", "",
// "b", and an empty line gives one empty field.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = line.find('|', start);
        // With no bar left, bar - start is huge and substr stops at the end, taking the rest of
        // the line.
        fields.emplace_back(Trim(std::string_view(line).substr(start, bar - start)));
        if (bar == std::string::npos) return fields;
        start = bar + 1;
    }
}

template <typename F>
F* Bind(void* module, const char* name)
{
    // nullptr when the module exports no symbol of that name.
    return reinterpret_cast<F*>(dlsym(module, name));
}

// Clears the handle and every entry point so that no pointer into an unloaded module remains; the
// null handle also lets LoadPlugin load it again.
void UnbindPlugin(DeviceRecord& device)
{
    device.module = nullptr;
    device.PLUGIN_PrepareChannel = nullptr;
    device.PLUGIN_OpenChannel = nullptr;
    device.PLUGIN_CloseChannel = nullptr;
    device.PLUGIN_DeleteChannel = nullptr;
    device.PLUGIN_Filter = nullptr;
    device.PLUGIN_DevInfo = nullptr;
    device.PLUGIN_Reference = nullptr;
    device.PLUGIN_SetLanguage = nullptr;
}

void PutLittleEndian(uint32_t value, uint8_t* out)
{
    // Least significant byte first: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittleEndian(const uint8_t* in)
{
    // The reverse of PutLittleEndian: 78 56 34 12 reads back as 0x12345678.
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t{in[i]} << (8 * i);
    return value;
}

// The frame in the byte order of the send-list value: id and timestamp least significant
// byte first, then the flag bytes, the data and the reserved bytes.
FrameBytes ToBytes(const CanFrame& frame)
{
    // Layout: id at bytes 0-3, timestamp at 4-7, the flag and length bytes at 8-12, data from 13
    // and reserved from 21.
    FrameBytes bytes{};
    PutLittleEndian(frame.id, &bytes[0]);
    PutLittleEndian(frame.timestamp, &bytes[4]);
    bytes[8] = frame.hasTimestamp;
    bytes[9] = frame.sendType;
    bytes[10] = frame.isRemote;
    bytes[11] = frame.isExtended;
    bytes[12] = frame.dataLen;
    std::copy(std::begin(frame.data), std::end(frame.data), &bytes[13]);
    std::copy(std::begin(frame.reserved), std::end(frame.reserved), &bytes[21]);
    return bytes;
}

CanFrame FromBytes(const FrameBytes& bytes)
{
    // Reads each field back from the offset ToBytes writes it at.
    CanFrame frame{};
    frame.id = GetLittleEndian(&bytes[0]);
    frame.timestamp = GetLittleEndian(&bytes[4]);
    frame.hasTimestamp = bytes[8];
    frame.sendType = bytes[9];
    frame.isRemote = bytes[10];
    frame.isExtended = bytes[11];
    frame.dataLen = bytes[12];
    std::copy(&bytes[13], &bytes[21], std::begin(frame.data));
    std::copy(&bytes[21], &bytes[24], std::begin(frame.reserved));
    return frame;
}

// "enabled|hex digits": the hex digits are taken in pairs over the row's frame bytes; a
// pair that is not two hexadecimal digits keeps its byte.
SendListEntry ParseSendListValue(const std::string& value)
{
    // Starting from the default row means that bytes a short or faulty value does not supply keep
    // their default values.
    SendListEntry entry = DefaultSendListEntry();
    const std::size_t bar = value.find('|');
    // The text before the first bar is the enabled flag, or the whole value when there is no bar:
    // "1|…" gives 1 and "x" gives 0.
    entry.enabled = LeadingNumber(value.substr(0, bar));
    if (bar == std::string::npos) return entry;
    // Digits run up to the next bar or the end; with no second bar the length wraps large and
    // substr stops at the end.
    const std::string_view digits = std::string_view(value).substr(bar + 1, value.find('|', bar + 1) - bar - 1);
    FrameBytes bytes = ToBytes(entry.frame);
    // Only whole pairs are read: with 5 digits, pairs 0 and 1 are used and the odd last digit is
    // ignored, and pairs beyond kFrameBytes are ignored too.
    for (std::size_t k = 0; k < kFrameBytes && 2 * k + 1 < digits.size(); ++k) {
        const char* pair = digits.data() + 2 * k;
        uint8_t byte = 0;
        const auto [end, error] = std::from_chars(pair, pair + 2, byte, 16);
        // Both characters must be used: "0A" sets 0x0A, while "G1" fails and "1G" stops after one
        // digit, so both keep the byte.
        if (error == std::errc{} && end == pair + 2) bytes[k] = byte;
    }
    entry.frame = FromBytes(bytes);
    return entry;
}

// Builds the form that ParseSendListValue reads: the enabled number, a bar, then two upper-case
// hex digits for each frame byte.
std::string FormatSendListValue(const SendListEntry& entry)
{
    char digits[2 * kFrameBytes + 1];
    const FrameBytes bytes = ToBytes(entry.frame);
    // Each call writes two digits and a terminator, and the next call overwrites that terminator,
    // so the string ends after the last pair.
    for (std::size_t k = 0; k < kFrameBytes; ++k) std::snprintf(digits + 2 * k, 3, "%02X", bytes[k]);
    char value[64];
    std::snprintf(value, sizeof value, "%d|%s", entry.enabled, digits);
    return value;
}

std::string SendListKey(int row)
{
    // Row 3 is stored under key SendFrm3.
    return "SendFrm" + std::to_string(row);
}

// The LastSet integer of key, or def when missing, empty, not a number or outside [low, high].
int ReadSetting(name_share::CControlIni& ini, const char* key, int def, int low = INT_MIN, int high = INT_MAX)
{
    int value = def;
    ini.ReadInt(kLastSet, key, &value, FALSE, def);
    // An out-of-range value is replaced rather than clamped: ShowIDType 5 with range 0 to 2
    // becomes the default 2.
    return value < low || value > high ? def : value;
}

}  // namespace

void ReportFailedSave(const std::string& file)
{
    // errno is read here, so the message gives the right reason only when this call follows the
    // failing save directly.
    std::fprintf(stderr, "korvane: %s not saved: %s\n", file.c_str(), std::strerror(errno));
}

// btr1 0x14 and btr0 0x00 give timing key 0x1400, which BitRateFromTiming finds as the first
// kBitRates entry.
CanInitConfig DefaultInitConfig()
{
    CanInitConfig config{};
    config.accCode = 0;
    config.accMask = 0xFFFFFFFF;
    config.filterMode = 1;
    config.btr0 = 0x00;
    config.btr1 = 0x14;
    config.mode = 0;
    return config;
}

void ChannelDescriptor::ResetCounters()
{
    rxCount = 0;
    txCount = 0;
    sendDurationMs = 0;
}

// The row every send-list slot starts from: eight data bytes holding 0 to 7.
SendListEntry DefaultSendListEntry()
{
    SendListEntry entry;
    entry.frame.dataLen = 8;
    for (uint8_t i = 0; i < 8; ++i) entry.frame.data[i] = i;
    return entry;
}

CCANGlobal::CCANGlobal(std::string programFolder) : m_programFolder(std::move(programFolder))
{
    // The defaults come first because LoadSendList overwrites only the rows it finds.
    InitSendList();
    LoadSettings();
    openCount.fill(0);
    LoadLanguages();
}

CCANGlobal::~CCANGlobal()
{
    // Settings are saved before the channels and bitmaps are cleared; a failed save can only be
    // reported here.
    SaveExitSettings();
    DeleteChannels();
    FreeChannelBitmaps();
}

void CCANGlobal::SaveExitSettings()
{
    if (!SaveSettings()) ReportFailedSave(KorvaneIniPath());
    if (!SaveLanguageSel()) ReportFailedSave(LanguageConfigFile());
}

std::string CCANGlobal::LanguageConfigFile() const
{
    return m_programFolder + "language/config.ini";
}

int CCANGlobal::ShowSaveFailed(kit::CWnd* parent, kit::SaveResult result)
{
    constexpr unsigned kCreateFailedId = 61509;
    constexpr int kLevelError = 2;
    std::string text = name_share::LoadResString(kCreateFailedId);
    // The IDS_SAVE_FILE_KEPT text is added only for FailedFileKept; any other result shows the
    // first message alone.
    if (result == kit::SaveResult::FailedFileKept) text += "\n" + name_share::LoadResString(IDS_SAVE_FILE_KEPT);
    return ShowMessageBox(parent, text.c_str(), kLevelError, 0);
}

int CCANGlobal::GetDeviceCount() const
{
    return static_cast<int>(m_devices.size());
}

korvane::DisplaySettings CCANGlobal::GetDisplaySettings() const
{
    return {ShowOriginalTime, ShowIDFmt.load(), ShowIDType};
}

DeviceRecord* CCANGlobal::GetDevice(int index)
{
    // Any index outside 0 to GetDeviceCount() - 1 gives nullptr.
    return index >= 0 && index < GetDeviceCount() ? &m_devices[static_cast<std::size_t>(index)] : nullptr;
}

BOOL CCANGlobal::IsDirectDevice(const DeviceRecord* device)
{
    // A device counts as direct unless its plug-in is loaded and exports PLUGIN_OpenChannel, so a
    // plug-in without that entry point is handled as if it were absent.
    return device->module && device->PLUGIN_OpenChannel ? FALSE : TRUE;
}

BOOL CCANGlobal::HasFreeChannel(int channelCount, uint32_t inUse)
{
    // Only the first channelCount bits are checked, and at most kChannelsPerWord of them. With 2
    // channels, inUse 0b01 finds channel 1 free and 0b11 finds none; a count of 0 or less gives
    // FALSE.
    const int channels = std::min(channelCount, kChannelsPerWord);
    for (int c = 0; c < channels; ++c) {
        if (!(inUse & (uint32_t{1} << c))) return TRUE;
    }
    return FALSE;
}

uint32_t* CCANGlobal::GetChannelBitmap(int devType)
{
    return channelsInUse[devType].data();
}

bool CCANGlobal::HasOpenCountSlot(int devType, int devIndex)
{
    // OpenCount does no check of its own; only slots accepted here lie inside openCount.
    return devType >= 0 && devType < kOpenCountTypes && devIndex >= 0 && devIndex < kDeviceIndices;
}

bool CCANGlobal::HasChannelBit(int devIndex, int canIndex)
{
    // Keeping canIndex below kChannelsPerWord keeps 1 << canIndex inside the 32-bit bitmap word.
    return devIndex >= 0 && devIndex < kDeviceIndices && canIndex >= 0 && canIndex < kChannelsPerWord;
}

BYTE& CCANGlobal::OpenCount(int devType, int devIndex)
{
    // Row-major: type t and index i give entry t * kDeviceIndices + i, so type 1 index 2 is entry
    // kDeviceIndices + 2.
    return openCount[static_cast<std::size_t>(devType * kDeviceIndices + devIndex)];
}

BOOL CCANGlobal::LoadPlugin(DeviceRecord& device)
{
    // An already loaded plug-in is kept, so repeated calls do not open it again.
    if (device.module) return TRUE;
    // A plug-in always comes from the plugin folder.
    if (!name_share::IsPlainFileName(device.pluginFile)) return FALSE;
    // RTLD_NOW resolves every symbol at load time, so a plug-in with unresolved references fails
    // here; RTLD_LOCAL keeps one plug-in's symbols out of later lookups by others.
    void* module = dlopen((m_programFolder + "plugin/" + device.pluginFile).c_str(), RTLD_NOW | RTLD_LOCAL);
    // On failure the record keeps its null handle and pointers.
    if (!module) return FALSE;
    device.module = module;
    // Each entry point is looked up on its own: a missing one stays nullptr while the others still
    // bind.
    device.PLUGIN_PrepareChannel = Bind<PLUGIN_PrepareChannelFn>(module, "PLUGIN_PrepareChannel");
    device.PLUGIN_OpenChannel = Bind<PLUGIN_OpenChannelFn>(module, "PLUGIN_OpenChannel");
    device.PLUGIN_CloseChannel = Bind<PLUGIN_CloseChannelFn>(module, "PLUGIN_CloseChannel");
    device.PLUGIN_DeleteChannel = Bind<PLUGIN_DeleteChannelFn>(module, "PLUGIN_DeleteChannel");
    device.PLUGIN_Filter = Bind<PLUGIN_FilterFn>(module, "PLUGIN_Filter");
    device.PLUGIN_DevInfo = Bind<PLUGIN_DevInfoFn>(module, "PLUGIN_DevInfo");
    device.PLUGIN_Reference = Bind<PLUGIN_ReferenceFn>(module, "PLUGIN_Reference");
    device.PLUGIN_SetLanguage = Bind<PLUGIN_SetLanguageFn>(module, "PLUGIN_SetLanguage");
    return TRUE;
}

void CCANGlobal::FreePlugins()
{
    for (DeviceRecord& device : m_devices) {
        // dlclose runs only where a handle exists; UnbindPlugin clears the record either way.
        if (device.module) dlclose(device.module);
        UnbindPlugin(device);
    }
}

void CCANGlobal::BindHost()
{
    m_host.Bind(m_programFolder + "Morkett.so");
}

void CCANGlobal::ReadInitConfig(CanInitConfig& config)
{
    name_share::CControlIni ini;
    ini.SetFile(KorvaneIniPath());
    // When the stored struct cannot be read, config is set to DefaultInitConfig.
    if (!ini.ReadStruct(kLastSet, kInitConfigKey, &config, sizeof config)) config = DefaultInitConfig();
}

void CCANGlobal::WriteInitConfig(CanInitConfig config)
{
    name_share::CControlIni ini;
    ini.SetFile(KorvaneIniPath());
    // A failed write is only reported on stderr; the caller is not told.
    if (!ini.WriteStruct(kLastSet, kInitConfigKey, &config, sizeof config)) ReportFailedSave(KorvaneIniPath());
}

void CCANGlobal::MakeTimedFrame(CanFrame frame, _TM_OBJ& timed)
{
    // Stamps the frame with the local time of this call, not with the frame's own timestamp.
    timed.time = kit::LocalTimeNow();
    timed.frame = frame;
}

void CCANGlobal::InitSendList()
{
    m_sendList.fill(DefaultSendListEntry());
}

void CCANGlobal::LoadSettings()
{
    // Devices come from cfg.ini first, then the [LastSet] values and the send list from one loaded
    // korvane.ini.
    LoadDevices();
    name_share::CControlIni ini;
    ini.SetFile(KorvaneIniPath());
    ini.LoadFile();
    LoadLastSet(ini);
    LoadSendList(ini);
}

void CCANGlobal::LoadDevices()
{
    name_share::CControlIni ini;
    ini.SetFile(m_programFolder + "cfg.ini");
    ini.LoadFile();
    int count = 0;
    ini.ReadInt(kDeviceInfo, "COUNT", &count, FALSE, 0);
    // Keys "1" up to COUNT are read, capped at kMaxRegistryLines; a missing or negative COUNT
    // reads none.
    for (int i = 1; i <= std::min(count, kMaxRegistryLines); ++i) {
        std::string line;
        ini.ReadString(kDeviceInfo, std::to_string(i).c_str(), line, nullptr);
        const std::vector<std::string> fields = SplitFields(line);
        // A line needs name|type|channels|plug-in with a non-empty plug-in: "Dev|4|2|dev.so" gives
        // type 4 and two channels, while "Dev|4|2|" is skipped.
        if (fields.size() < 4 || fields[3].empty()) continue;
        DeviceRecord device;
        device.name = fields[0];
        device.devType = LeadingNumber(fields[1]);
        // Clamping to 0 to kChannelsPerWord keeps HasFreeChannel within the bitmap word.
        device.channelCount = std::clamp(LeadingNumber(fields[2]), 0, kChannelsPerWord);
        device.pluginFile = fields[3];
        // The result is ignored: a device whose plug-in does not load is still listed, and
        // IsDirectDevice reports it as direct.
        LoadPlugin(device);
        m_devices.push_back(device);
    }
}

void CCANGlobal::LoadLastSet(name_share::CControlIni& ini)
{
    ShowIDFmt = ReadSetting(ini, "ShowIDFmt", 0);
    // Only ShowIDType and ShowBuffer have ranges: ShowIDType 3 falls back to 2 and ShowBuffer 0
    // falls back to 3000.
    ShowIDType = ReadSetting(ini, "ShowIDType", 2, 0, 2);
    ShowBuffer = ReadSetting(ini, "ShowBuffer", 3000, 1, kMaxShowBuffer);
    ShowOriginalTime = ReadSetting(ini, "ShowOriginalTime", 1);
    Type = ReadSetting(ini, "Type", -1);
    Index = ReadSetting(ini, "Index", -1);
}

void CCANGlobal::LoadSendList(name_share::CControlIni& ini)
{
    for (int row = 0; row < kSendListRows; ++row) {
        std::string value;
        // Reading stops at the first missing row, so rows after a gap keep their defaults even
        // when the file holds them.
        if (!ini.ReadString(kLastSet, SendListKey(row).c_str(), value, nullptr)) return;
        m_sendList[static_cast<std::size_t>(row)] = ParseSendListValue(value);
    }
}

BOOL CCANGlobal::SaveSettings()
{
    // All values go out as text in one WriteStrings call, whose result is returned.
    std::vector<std::pair<std::string, std::string>> entries = {
        {"ShowIDFmt", std::to_string(ShowIDFmt.load())},
        {"ShowIDType", std::to_string(ShowIDType)},
        {"ShowBuffer", std::to_string(ShowBuffer)},
        {"ShowOriginalTime", std::to_string(ShowOriginalTime)},
        {"Type", std::to_string(Type)},
        {"Index", std::to_string(Index)},
    };
    // Every row is written, so the next LoadSendList finds no gap and reads them all.
    for (int row = 0; row < kSendListRows; ++row)
        entries.emplace_back(SendListKey(row), FormatSendListValue(m_sendList[static_cast<std::size_t>(row)]));
    name_share::CControlIni ini;
    ini.SetFile(KorvaneIniPath());
    return ini.WriteStrings(kLastSet, entries);
}

void CCANGlobal::DeleteChannels()
{
    m_channels.clear();
}

void CCANGlobal::FreeChannelBitmaps()
{
    channelsInUse.clear();
}

std::string CCANGlobal::KorvaneIniPath() const
{
    return m_programFolder + "korvane.ini";
}
