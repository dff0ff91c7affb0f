/*
 * Dispatches the VCI_ calls to devices kept in a table keyed by device type and index, guarded by
 * mutex_. OpenDevice reads the device's settings from the ini and, when a Qt plug-in is named,
 * checks that it is installed. It then builds either a virtual device on named buses or a Qt CAN
 * bus device, and logs a failed open to stderr once per reason. Channel calls look the device up
 * under the lock, then call it outside the lock through a shared_ptr, which keeps the object alive
 * for a call already under way even if CloseDevice removes it meanwhile. Calls on a device or
 * channel that is not open return 0.
 */
#include "library.h"

#include "qt_canbus_device.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace ferrolink {
namespace {

// Counts and capacities arrive unsigned; a negative number from the caller shows as one
// above the signed range and is refused.
bool IsValidCount(uint32_t count)
{
    // Example: a caller's -1 arrives as 4294967295, above 2147483647, and is refused; 0 is refused
    // too, so Receive and Transmit never ask a device for zero frames.
    return count > 0 && count <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
}

// Clamps to the largest int32_t, so a device's unsigned count can never turn negative when cast to
// the signed return type.
int32_t AsResult(uint32_t count)
{
    return static_cast<int32_t>(std::min<uint32_t>(count, std::numeric_limits<int32_t>::max()));
}

// Example: {"socketcan", "virtualcan"} gives "socketcan, virtualcan"; an empty list gives "none".
std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "none" : text;
}

}  // namespace

Library::Library(std::string iniPath) : config_(std::move(iniPath)) {}

// Closes every device still in the table under the lock; a caller still holding one through a
// shared_ptr keeps a live but closed device.
Library::~Library()
{
    std::lock_guard lock(mutex_);
    for (auto& [key, device] : open_) device->Close();
    open_.clear();
}

// The settings carry any problem the config found, and the plug-in check may add one; a device is
// built only when no problem is left, by backend: QtCanBus, or virtual otherwise.
std::unique_ptr<Device> Library::CreateDevice(uint32_t devType, uint32_t devIndex, std::string& problem)
{
    DeviceSettings settings = config_.Device(devType);
    if (settings.backend == Backend::QtCanBus && !settings.plugin.empty()) CheckPluginInstalled(devType, settings);
    problem = settings.problem;
    if (!problem.empty()) return nullptr;
    if (settings.backend == Backend::QtCanBus) return CreateQtCanBusDevice(devType, devIndex, settings);
    return CreateVirtualDevice(devType, devIndex, settings);
}

// InstalledPlugins must run on the Qt thread, so it goes through QtThread::Run; an unknown name is
// handed to AddProblem with the installed list, on the settings whose problem CreateDevice reads
// next.
void Library::CheckPluginInstalled(uint32_t devType, DeviceSettings& settings)
{
    const std::vector<std::string> installed =
        QtThread::Instance().Run([] { return QtCanBusDevice::InstalledPlugins(); });
    if (std::find(installed.begin(), installed.end(), settings.plugin) == installed.end()) {
        AddProblem(settings, devType, "Plugin=" + settings.plugin,
                   "no such Qt CAN bus plug-in (installed: " + Joined(installed) + ")");
    }
}

std::unique_ptr<Device> Library::CreateVirtualDevice(uint32_t devType, uint32_t devIndex,
                                                     const DeviceSettings& settings)
{
    // Pacing is read once and passed to the bus lookup of each channel; buses_ outlives the
    // device, so the raw pointers handed to it stay valid.
    const bool paced = config_.Pacing();
    std::vector<VirtualBus*> channelBuses;
    for (uint32_t canIndex = 0; canIndex < settings.channelCount; ++canIndex) {
        channelBuses.push_back(&buses_.Get(config_.BusName(devType, devIndex, canIndex), paced));
    }
    return std::make_unique<VirtualDevice>(devType, devIndex, channelBuses, settings.filter);
}

std::unique_ptr<Device> Library::CreateQtCanBusDevice(uint32_t devType, uint32_t devIndex,
                                                      const DeviceSettings& settings)
{
    // One interface name per channel, possibly empty; QtCanBusDevice::Init refuses a channel
    // without one.
    std::vector<std::string> interfaceNames;
    for (uint32_t canIndex = 0; canIndex < settings.channelCount; ++canIndex) {
        interfaceNames.push_back(config_.InterfaceName(devType, devIndex, canIndex));
    }
    return std::make_unique<QtCanBusDevice>(QtThread::Instance(), settings.plugin, devIndex, interfaceNames,
                                            settings.filter);
}

// Tells why a device did not open, once for each device and reason: callers retry opening.
// With mutex_ held.
void Library::ReportLocked(DeviceKey key, const std::string& problem)
{
    // An unchanged reason prints nothing; a different one replaces the stored one and prints.
    // Example: repeated opens failing on the same missing plug-in print one line.
    std::string& reported = reported_[key];
    if (reported == problem) return;
    reported = problem;
    std::fprintf(stderr, "ferrolink: device type %u, index %u not opened: %s %s\n", key.first, key.second,
                 config_.Path().c_str(), problem.c_str());
}

std::shared_ptr<Device> Library::Find(uint32_t devType, uint32_t devIndex)
{
    std::lock_guard lock(mutex_);
    const auto found = open_.find({devType, devIndex});
    return found == open_.end() ? nullptr : found->second;
}

std::shared_ptr<Device> Library::FindChannel(uint32_t devType, uint32_t devIndex, uint32_t canIndex)
{
    // canIndex is checked against the device's channel count, so a device never sees an
    // out-of-range channel.
    std::shared_ptr<Device> device = Find(devType, devIndex);
    return device && canIndex < device->ChannelCount() ? device : nullptr;
}

// devIndex must be below kDeviceIndexes (8). A second open of the same key fails with 0 instead of
// replacing the device, and building under mutex_ keeps two threads from both creating it.
uint32_t Library::OpenDevice(uint32_t devType, uint32_t devIndex, uint32_t)
{
    if (devIndex >= kDeviceIndexes) return 0;
    std::lock_guard lock(mutex_);
    if (open_.count({devType, devIndex})) return 0;
    std::string problem;
    std::unique_ptr<Device> device = CreateDevice(devType, devIndex, problem);
    if (!device) {
        ReportLocked({devType, devIndex}, problem);
        return 0;
    }
    open_.emplace(DeviceKey{devType, devIndex}, std::move(device));
    return 1;
}

uint32_t Library::CloseDevice(uint32_t devType, uint32_t devIndex)
{
    // The entry leaves the table under the lock, while Close runs outside it, so a slow close does
    // not block the other calls.
    std::shared_ptr<Device> device;
    {
        std::lock_guard lock(mutex_);
        const auto found = open_.find({devType, devIndex});
        if (found == open_.end()) return 0;
        device = std::move(found->second);
        open_.erase(found);
    }
    device->Close();
    return 1;
}

uint32_t Library::InitCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex, const CanInitConfig* config)
{
    const auto device = FindChannel(devType, devIndex, canIndex);
    // A null config is refused here, before the device sees it.
    return device && config && device->Init(canIndex, *config) ? 1 : 0;
}

uint32_t Library::StartCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex)
{
    const auto device = FindChannel(devType, devIndex, canIndex);
    return device && device->Start(canIndex) ? 1 : 0;
}

uint32_t Library::ResetCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex)
{
    const auto device = FindChannel(devType, devIndex, canIndex);
    return device && device->Reset(canIndex) ? 1 : 0;
}

uint32_t Library::GetReceiveNum(uint32_t devType, uint32_t devIndex, uint32_t canIndex)
{
    const auto device = FindChannel(devType, devIndex, canIndex);
    return device ? device->ReceiveNum(canIndex) : 0;
}

int32_t Library::Receive(uint32_t devType, uint32_t devIndex, uint32_t canIndex, CanFrame* frames,
                         uint32_t capacity, int32_t waitMs)
{
    if (!frames || !IsValidCount(capacity)) return 0;
    const auto device = FindChannel(devType, devIndex, canIndex);
    return device ? AsResult(device->Receive(canIndex, frames, capacity, waitMs)) : 0;
}

int32_t Library::Transmit(uint32_t devType, uint32_t devIndex, uint32_t canIndex, const CanFrame* frames,
                          uint32_t count)
{
    if (!frames || !IsValidCount(count)) return 0;
    const auto device = FindChannel(devType, devIndex, canIndex);
    return device ? AsResult(device->Transmit(canIndex, frames, count)) : 0;
}

// Board info concerns the whole device, so the device is looked up, not a channel.
uint32_t Library::ReadBoardInfo(uint32_t devType, uint32_t devIndex, CanBoardInfo* info)
{
    const auto device = Find(devType, devIndex);
    return device && info && device->ReadBoardInfo(*info) ? 1 : 0;
}

uint32_t Library::ReadErrInfo(uint32_t devType, uint32_t devIndex, uint32_t canIndex, CanErrorInfo* error)
{
    const auto device = FindChannel(devType, devIndex, canIndex);
    return device && error && device->ReadErrInfo(canIndex, *error) ? 1 : 0;
}

uint32_t Library::SetReference(uint32_t devType, uint32_t devIndex, uint32_t canIndex, uint32_t refType,
                               void* data)
{
    const auto device = FindChannel(devType, devIndex, canIndex);
    return device && device->SetReference(canIndex, refType, data) ? 1 : 0;
}

}  // namespace ferrolink
