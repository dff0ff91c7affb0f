// The settings of ferrolink.ini: which back-end serves a device type and how its channels
// are wired. The file is read whenever a device opens; a type it does not name is virtual.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace ferrolink {

enum class Backend { Virtual, QtCanBus };

// How a channel chooses the frames it receives: by the SJA1000 code and mask of
// VCI_InitCAN, or by the identifier ranges that reference types 7, 8 and 10 hand over.
enum class FilterKind { CodeMask, Ranges };

// What ferrolink.ini says about the devices of one device type.
struct DeviceSettings {
    Backend backend = Backend::Virtual;
    uint32_t channelCount = 4;
    FilterKind filter = FilterKind::CodeMask;
    std::string plugin;   // Qt CAN bus plug-in of the qtcanbus back-end
    std::string problem;  // what makes the section unusable, for the user; empty when it is sound
};

// Adds what is wrong with one setting of a device type's section, named as the file has it
// ("Channels=-3"), to the settings' problems.
void AddProblem(DeviceSettings& settings, uint32_t devType, const std::string& setting, const std::string& why);

class FerrolinkConfig {
public:
    explicit FerrolinkConfig(std::string iniPath);

    const std::string& Path() const { return iniPath_; }
    DeviceSettings Device(uint32_t devType) const;
    // The named virtual bus of one channel ("default" unless the ini says otherwise).
    std::string BusName(uint32_t devType, uint32_t devIndex, uint32_t canIndex) const;
    // The Qt interface name of one channel; empty when the ini gives none.
    std::string InterfaceName(uint32_t devType, uint32_t devIndex, uint32_t canIndex) const;
    // Whether virtual buses carry frames at their bit rate (true unless switched off).
    bool Pacing() const;

    static constexpr uint32_t kMaxChannels = 8;

private:
    template <typename Choice>
    struct Option {
        const char* name;  // lower case; the file's value is matched without regard to case
        Choice value;
    };

    std::string Read(uint32_t devType, const std::string& key) const;
    // Sets choice to the option that key names; a missing or empty key keeps it.
    template <typename Choice>
    void ReadChoice(uint32_t devType, const char* key, std::initializer_list<Option<Choice>> options, Choice& choice,
                    DeviceSettings& settings) const;
    void ReadBackend(uint32_t devType, DeviceSettings& settings) const;
    void ReadChannelCount(uint32_t devType, DeviceSettings& settings) const;

    std::string iniPath_;
};

}  // namespace ferrolink
