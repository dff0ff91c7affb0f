// The Qt SerialBus back-end: each channel is an interface of a Qt CAN bus plug-in (socketcan,
// virtualcan, ...). The plug-in's devices live on the Qt thread; received frames and error
// frames reach the channel's queue and error state there, and are read from any thread.
#pragma once

#include "controller.h"
#include "qt_thread.h"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class QCanBusDevice;

namespace ferrolink {

struct QtCanChannel : ControllerChannel {
    QtCanChannel(Clock::time_point deviceOpened, std::string interfaceName, FilterKind filterKind);

    enum class Link { Connecting, Connected, Lost };

    std::mutex settingsGuard;
    const std::string interfaceName;  // empty when ferrolink.ini gives none
    QCanBusDevice* device = nullptr;  // Qt thread only; set from the start to the reset
    Link link = Link::Lost;           // guarded; the state of device
    std::condition_variable linkChanged;
};

class QtCanBusDevice : public ControllerDevice {
public:
    // interfaceNames gives the interface of each channel.
    QtCanBusDevice(QtThread& qt, std::string plugin, uint32_t devIndex,
                   const std::vector<std::string>& interfaceNames, FilterKind filterKind);
    ~QtCanBusDevice() override;

    // On the Qt thread.
    static std::vector<std::string> InstalledPlugins();

    bool Init(uint32_t canIndex, const CanInitConfig& config) override;
    bool Start(uint32_t canIndex) override;
    bool Reset(uint32_t canIndex) override;
    uint32_t Transmit(uint32_t canIndex, const CanFrame* frames, uint32_t count) override;
    bool ReadBoardInfo(CanBoardInfo& info) override;

    static constexpr uint32_t kTransmitCapacity = 1000;

private:
    QtCanChannel& Channel(uint32_t canIndex);
    // Waits until the channel's device has connected; false when it failed or took too long.
    bool AwaitConnection(QtCanChannel& channel);
    // On the Qt thread.
    bool BeginConnect(QtCanChannel& channel, uint32_t bitRate);
    void FollowState(QtCanChannel& channel);
    void Disconnect(QtCanChannel& channel);
    void TakeReceivedFrames(QtCanChannel& channel);
    uint32_t Write(QtCanChannel& channel, const CanFrame* frames, uint32_t count);

    QtThread& qt_;
    const QString plugin_;
    const uint32_t devIndex_;
    std::mutex lifecycle_;  // one start or reset at a time
};

// An error frame of a Qt CAN bus plug-in as an error record; code 0 when it names no error
// that the records know.
CanErrorInfo ErrorRecordFromErrorFrame(uint32_t errors, const QByteArray& payload);

}  // namespace ferrolink
