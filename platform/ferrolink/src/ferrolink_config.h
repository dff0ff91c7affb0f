// The settings of ferrolink.ini: which back-end serves a device type and how its channels
// are wired. The file is read whenever a device opens; a type it does not name is virtual.
#pragma once

#include <cstdint>
#include <string>

namespace ferrolink {

enum class Backend { Virtual, QtCanBus };

// What ferrolink.ini says about the devices of one device type.
struct DeviceSettings {
    Backend backend = Backend::Virtual;
    uint32_t channelCount = 4;
    std::string plugin;  // Qt CAN bus plug-in of the qtcanbus back-end
};

class FerrolinkConfig {
public:
    explicit FerrolinkConfig(std::string iniPath);

    DeviceSettings Device(uint32_t devType) const;
    // The named virtual bus of one channel ("default" unless the ini says otherwise).
    std::string BusName(uint32_t devType, uint32_t devIndex, uint32_t canIndex) const;
    // The Qt interface name of one channel; empty when the ini gives none.
    std::string InterfaceName(uint32_t devType, uint32_t devIndex, uint32_t canIndex) const;
    // Whether virtual buses carry frames at their bit rate (true unless switched off).
    bool Pacing() const;

    static constexpr uint32_t kMaxChannels = 8;

private:
    std::string Read(uint32_t devType, const std::string& key) const;

    std::string iniPath_;
};

}  // namespace ferrolink
