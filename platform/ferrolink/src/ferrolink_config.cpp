/*
 * Reads per-device-type settings from the ini through kit::ReadProfileString, with section
 * "Type<n>" for device type n. Device starts from the defaults of DeviceSettings and overrides
 * Backend, Channels and Filter. A bad value keeps the default and adds readable text to the
 * problem. Per-channel keys carry ".devIndex.canIndex" suffixes.
 */
#include "ferrolink_config.h"

#include "kit/profile.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace ferrolink {
namespace {

std::string Lower(std::string text)
{
    // Each char is cast to unsigned char before tolower, because a negative value is undefined for
    // it.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Device type 3 gives "Type3".
std::string SectionOf(uint32_t devType) { return "Type" + std::to_string(devType); }

std::string IndexKey(const char* key, uint32_t devIndex)
{
    return std::string(key) + "." + std::to_string(devIndex);
}

std::string ChannelKey(const char* key, uint32_t devIndex, uint32_t canIndex)
{
    // ChannelKey("Bus", 1, 0) gives "Bus.1.0".
    return IndexKey(key, devIndex) + "." + std::to_string(canIndex);
}

}  // namespace

void AddProblem(DeviceSettings& settings, uint32_t devType, const std::string& setting, const std::string& why)
{
    // Problems are joined with "; ", e.g. "[Type3] Channels=-3: not a number from 1 to 8".
    if (!settings.problem.empty()) settings.problem += "; ";
    settings.problem += "[" + SectionOf(devType) + "] " + setting + ": " + why;
}

FerrolinkConfig::FerrolinkConfig(std::string iniPath) : iniPath_(std::move(iniPath)) {}

std::string FerrolinkConfig::Read(uint32_t devType, const std::string& key) const
{
    std::string value;
    // The read's result is not checked; callers take an empty value as not set.
    kit::ReadProfileString(iniPath_, SectionOf(devType), key, value);
    return value;
}

DeviceSettings FerrolinkConfig::Device(uint32_t devType) const
{
    DeviceSettings settings;
    ReadBackend(devType, settings);
    ReadChannelCount(devType, settings);
    // Read after Backend and Channels, so its problem text comes last.
    ReadChoice(devType, "Filter", {{"sja1000", FilterKind::CodeMask}, {"ranges", FilterKind::Ranges}}, settings.filter,
               settings);
    return settings;
}

template <typename Choice>
void FerrolinkConfig::ReadChoice(uint32_t devType, const char* key, std::initializer_list<Option<Choice>> options,
                                 Choice& choice, DeviceSettings& settings) const
{
    const std::string value = Read(devType, key);
    if (value.empty()) return;
    std::string names;
    for (const Option<Choice>& option : options) {
        // Only the file's value is lowered, so option names must already be lower case.
        if (Lower(value) == option.name) {
            choice = option.value;
            return;
        }
        // On no match the list names every option, e.g. "must be sja1000 or ranges".
        names += (names.empty() ? "" : " or ") + std::string(option.name);
    }
    AddProblem(settings, devType, std::string(key) + "=" + value, "must be " + names);
}

void FerrolinkConfig::ReadBackend(uint32_t devType, DeviceSettings& settings) const
{
    ReadChoice(devType, "Backend", {{"virtual", Backend::Virtual}, {"qtcanbus", Backend::QtCanBus}}, settings.backend,
               settings);
    // Plugin is read and required only for the qtcanbus back-end.
    if (settings.backend != Backend::QtCanBus) return;
    settings.plugin = Read(devType, "Plugin");
    if (settings.plugin.empty()) {
        AddProblem(settings, devType, "Plugin", "missing; name a Qt CAN bus plug-in (socketcan, virtualcan, ...)");
    }
}

void FerrolinkConfig::ReadChannelCount(uint32_t devType, DeviceSettings& settings) const
{
    const std::string count = Read(devType, "Channels");
    if (count.empty()) return;
    uint32_t channels = 0;
    // from_chars accepts no sign or leading space, so "-3" fails. The end check rejects "4x", and
    // the range check rejects "0" and "9".
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), channels);
    if (error == std::errc() && end == count.data() + count.size() && channels >= 1 && channels <= kMaxChannels) {
        settings.channelCount = channels;
    } else {
        AddProblem(settings, devType, "Channels=" + count, "not a number from 1 to " + std::to_string(kMaxChannels));
    }
}

std::string FerrolinkConfig::BusName(uint32_t devType, uint32_t devIndex, uint32_t canIndex) const
{
    // The most specific key wins: Bus.dev.can, then Bus.dev, then Bus; the first non-empty value
    // is used.
    for (const std::string& key : {ChannelKey("Bus", devIndex, canIndex), IndexKey("Bus", devIndex),
                                   std::string("Bus")}) {
        if (std::string name = Read(devType, key); !name.empty()) return name;
    }
    return "default";
}

std::string FerrolinkConfig::InterfaceName(uint32_t devType, uint32_t devIndex,
                                           uint32_t canIndex) const
{
    // Unlike BusName, this has no fallback to less specific keys.
    return Read(devType, ChannelKey("Interface", devIndex, canIndex));
}

bool FerrolinkConfig::Pacing() const
{
    std::string value;
    kit::ReadProfileString(iniPath_, "Virtual", "Pacing", value);
    // Any value other than exactly "0", including a missing one, turns pacing on. The Virtual
    // section applies to all device types.
    return value != "0";
}

}  // namespace ferrolink
