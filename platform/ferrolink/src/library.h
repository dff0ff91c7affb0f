// The CAN-interface library behind the VCI_ functions: the table of opened devices and the
// back-ends that serve them. Every method may be called from several threads at once.
#pragma once

#include "device.h"
#include "ferrolink_config.h"
#include "virtual_bus.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ferrolink {

class Library {
public:
    // iniPath: ferrolink.ini, read whenever a device opens.
    explicit Library(std::string iniPath);
    ~Library();

    static constexpr uint32_t kDeviceIndexes = 8;

    uint32_t OpenDevice(uint32_t devType, uint32_t devIndex, uint32_t reserved);
    uint32_t CloseDevice(uint32_t devType, uint32_t devIndex);
    uint32_t InitCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex, const CanInitConfig* config);
    uint32_t StartCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex);
    uint32_t ResetCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex);
    uint32_t GetReceiveNum(uint32_t devType, uint32_t devIndex, uint32_t canIndex);
    int32_t Receive(uint32_t devType, uint32_t devIndex, uint32_t canIndex, CanFrame* frames,
                    uint32_t capacity, int32_t waitMs);
    int32_t Transmit(uint32_t devType, uint32_t devIndex, uint32_t canIndex, const CanFrame* frames,
                     uint32_t count);
    uint32_t ReadBoardInfo(uint32_t devType, uint32_t devIndex, CanBoardInfo* info);
    uint32_t ReadErrInfo(uint32_t devType, uint32_t devIndex, uint32_t canIndex, CanErrorInfo* error);
    uint32_t SetReference(uint32_t devType, uint32_t devIndex, uint32_t canIndex, uint32_t refType,
                          void* data);

private:
    using DeviceKey = std::pair<uint32_t, uint32_t>;

    // Null, with problem telling why, when the device's section of the ini cannot serve it.
    std::unique_ptr<Device> CreateDevice(uint32_t devType, uint32_t devIndex, std::string& problem);
    std::unique_ptr<Device> CreateVirtualDevice(uint32_t devType, uint32_t devIndex, const DeviceSettings& settings);
    void CheckPluginInstalled(uint32_t devType, DeviceSettings& settings);
    std::unique_ptr<Device> CreateQtCanBusDevice(uint32_t devType, uint32_t devIndex,
                                                 const DeviceSettings& settings);
    void ReportLocked(DeviceKey key, const std::string& problem);
    std::shared_ptr<Device> Find(uint32_t devType, uint32_t devIndex);
    // The open device that has channel canIndex; null otherwise.
    std::shared_ptr<Device> FindChannel(uint32_t devType, uint32_t devIndex, uint32_t canIndex);

    const FerrolinkConfig config_;
    VirtualBuses buses_;  // outlives the devices, whose channels sit on the buses
    std::mutex mutex_;
    std::map<DeviceKey, std::shared_ptr<Device>> open_;
    std::map<DeviceKey, std::string> reported_;  // the last reason each device did not open
};

}  // namespace ferrolink
