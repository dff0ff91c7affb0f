/*
 * Connects each channel to one interface of a Qt CAN bus plug-in and converts frames between
 * CanFrame and QCanBusFrame. Start and Reset hand device creation and teardown to the Qt thread
 * through QtThread::Run. Start then waits on the channel's condition variable until FollowState
 * reports the device connected or lost, or three seconds pass. Received frames arrive on the Qt
 * thread through framesReceived: data and remote frames go to the channel's receive path under
 * channel.guard, while error frames become error records. Transmit writes on the Qt thread and
 * queues self-received frames straight back into the channel.
 */
#include "qt_canbus_device.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QVariant>

#include <algorithm>
#include <cstring>

namespace ferrolink {
namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(3);

QCanBusFrame ToQt(const CanFrame& sent)
{
    // Converts the frame as OnTheWire gives it, not as sent; a remote frame carries no payload.
    const CanFrame frame = OnTheWire(sent);
    QCanBusFrame qt(frame.isRemote ? QCanBusFrame::RemoteRequestFrame : QCanBusFrame::DataFrame);
    qt.setExtendedFrameFormat(frame.isExtended != 0);
    qt.setFrameId(frame.id);
    if (frame.isRemote) return qt;
    qt.setPayload(QByteArray(reinterpret_cast<const char*>(frame.data), frame.dataLen));
    return qt;
}

CanFrame FromQt(const QCanBusFrame& qt)
{
    CanFrame frame{};
    frame.id = qt.frameId();
    frame.isExtended = qt.hasExtendedFrameFormat() ? 1 : 0;
    frame.isRemote = qt.frameType() == QCanBusFrame::RemoteRequestFrame ? 1 : 0;
    const QByteArray payload = qt.payload();
    // Payloads longer than eight bytes are cut to eight; a remote frame keeps this length while
    // data stays zeroed.
    frame.dataLen = static_cast<uint8_t>(std::min<qsizetype>(payload.size(), 8));
    if (!frame.isRemote) std::memcpy(frame.data, payload.constData(), frame.dataLen);
    return frame;
}

// Error-code capture from the protocol-violation bytes of an error frame: byte 2 the kind of
// violation, byte 3 the frame segment (numbered as the SJA1000 numbers them).
uint8_t EccFromProtocolViolation(const QByteArray& payload)
{
    // Fewer than four bytes gives 0: no capture.
    if (payload.size() < 4) return 0;
    const auto kind = static_cast<uint8_t>(payload[2]);
    // The lowest set bit among 0x01, 0x02 and 0x04 of byte 2 picks the top two bits, 0xC0 when
    // none is set; bit 0x80 clear adds 0x20. Example: byte 2 = 0x02, byte 3 = 0x08 gives 0x40 |
    // 0x20 | 0x08 = 0x68.
    const uint8_t type = (kind & 0x01) ? 0x00 : (kind & 0x02) ? 0x40 : (kind & 0x04) ? 0x80 : 0xC0;
    const uint8_t receiving = (kind & 0x80) ? 0x00 : 0x20;
    return type | receiving | (static_cast<uint8_t>(payload[3]) & 0x1F);
}

}  // namespace

CanErrorInfo ErrorRecordFromErrorFrame(uint32_t errors, const QByteArray& payload)
{
    CanErrorInfo record{};
    // Bytes past the end of a short payload read as 0, so a short error frame still yields a
    // defined record.
    auto byte = [&](int index) { return payload.size() > index ? static_cast<uint8_t>(payload[index]) : 0; };
    // Each Qt error flag adds its own code bit, so one frame can set several.
    if (errors & QCanBusFrame::LostArbitrationError) {
        record.code |= kArbitrationLost;
        record.arbLost = byte(0) & 0x1F;
    }
    if (errors & QCanBusFrame::ControllerError) {
        const uint8_t state = byte(1);
        if (state & 0x03) record.code |= kFifoOverflow;
        if (state & 0x0C) record.code |= kErrorWarning;
        if (state & 0x30) record.code |= kErrorPassive;
    }
    if (errors & QCanBusFrame::ProtocolViolationError) {
        record.code |= kBusError;
        record.passive[0] = EccFromProtocolViolation(payload);
    }
    // With both a protocol violation and a missing acknowledgment, this later write replaces the
    // capture taken from the protocol bytes.
    if (errors & QCanBusFrame::MissingAcknowledgmentError) {
        record.code |= kBusError;
        record.passive[0] = kEccAckError;
    }
    if (errors & (QCanBusFrame::BusError | QCanBusFrame::TransmissionTimeoutError)) record.code |= kBusError;
    if (errors & QCanBusFrame::BusOffError) record.code |= kBusOff;
    // Bytes 6 and 7 are copied whatever flags are set, and are 0 when the payload is shorter.
    record.passive[1] = byte(6);
    record.passive[2] = byte(7);
    return record;
}

QtCanChannel::QtCanChannel(Clock::time_point deviceOpened, std::string interfaceName, FilterKind filterKind)
    : ControllerChannel(settingsGuard, deviceOpened, filterKind), interfaceName(std::move(interfaceName))
{
}

namespace {

std::vector<std::unique_ptr<ControllerChannel>> MakeChannels(const std::vector<std::string>& interfaceNames,
                                                             FilterKind filterKind)
{
    // Every channel of the device shares one opening time, taken once.
    const Clock::time_point opened = Clock::now();
    std::vector<std::unique_ptr<ControllerChannel>> channels;
    for (const std::string& name : interfaceNames) {
        channels.push_back(std::make_unique<QtCanChannel>(opened, name, filterKind));
    }
    return channels;
}

}  // namespace

QtCanBusDevice::QtCanBusDevice(QtThread& qt, std::string plugin, uint32_t devIndex,
                               const std::vector<std::string>& interfaceNames, FilterKind filterKind)
    : ControllerDevice(MakeChannels(interfaceNames, filterKind)),
      qt_(qt),
      plugin_(QString::fromStdString(plugin)),
      devIndex_(devIndex)
{
}

QtCanBusDevice::~QtCanBusDevice() { Close(); }

std::vector<std::string> QtCanBusDevice::InstalledPlugins()
{
    std::vector<std::string> names;
    for (const QString& name : QCanBus::instance()->plugins()) names.push_back(name.toStdString());
    return names;
}

QtCanChannel& QtCanBusDevice::Channel(uint32_t canIndex)
{
    return static_cast<QtCanChannel&>(ControllerDevice::Channel(canIndex));
}

// A channel without an interface in ferrolink.ini cannot be initialised, so it can never start.
bool QtCanBusDevice::Init(uint32_t canIndex, const CanInitConfig& config)
{
    return !Channel(canIndex).interfaceName.empty() && ControllerDevice::Init(canIndex, config);
}

bool QtCanBusDevice::Start(uint32_t canIndex)
{
    // lifecycle_ serialises Start and Reset on this device, so a reset cannot tear the Qt device
    // down while a start still waits for it to connect.
    std::lock_guard lifecycle(lifecycle_);
    QtCanChannel& channel = Channel(canIndex);
    uint32_t bitRate = 0;
    {
        std::lock_guard lock(channel.guard);
        // Settings are read under channel.guard and the lock is dropped before calling the Qt
        // thread, whose FollowState and TakeReceivedFrames take the same guard.
        if (!channel.initialized) return false;
        if (channel.started) return true;
        bitRate = channel.bitRate;
    }
    // The queue opens before connecting, so frames arriving as soon as the device connects are
    // kept. On failure the device is torn down and the queue closed, which wakes any reader.
    channel.received.Open();
    if (!qt_.Run([&] { return BeginConnect(channel, bitRate); }) || !AwaitConnection(channel)) {
        qt_.Run([&] { Disconnect(channel); });
        channel.received.Close();
        return false;
    }
    return true;
}

bool QtCanBusDevice::AwaitConnection(QtCanChannel& channel)
{
    std::unique_lock lock(channel.guard);
    // The predicate also covers a FollowState that ran before the wait began. A channel still
    // connecting after three seconds fails, and started is set only for Connected.
    channel.linkChanged.wait_for(lock, kConnectTimeout,
                                 [&] { return channel.link != QtCanChannel::Link::Connecting; });
    channel.started = channel.link == QtCanChannel::Link::Connected;
    return channel.started;
}

bool QtCanBusDevice::Reset(uint32_t canIndex)
{
    std::lock_guard lifecycle(lifecycle_);
    QtCanChannel& channel = Channel(canIndex);
    {
        std::lock_guard lock(channel.guard);
        channel.started = false;
    }
    // started is cleared first, so Transmit refuses new frames. Reset succeeds even on a channel
    // that never started, because Disconnect returns early without a device.
    qt_.Run([&] { Disconnect(channel); });
    channel.received.Close();
    channel.errors.Clear();
    return true;
}

uint32_t QtCanBusDevice::Transmit(uint32_t canIndex, const CanFrame* frames, uint32_t count)
{
    QtCanChannel& channel = Channel(canIndex);
    {
        std::lock_guard lock(channel.guard);
        // A listen-only channel sends nothing and returns 0.
        if (!channel.started || channel.listenOnly) return 0;
    }
    return qt_.Run([&] { return Write(channel, frames, count); });
}

bool QtCanBusDevice::ReadBoardInfo(CanBoardInfo& info)
{
    const std::string plugin = plugin_.toStdString();
    // Example: plugin socketcan with interfaces can0 and can1 gives "socketcan: can0,can1", and
    // with devIndex 0 the name passed is "socketcan-0".
    std::string interfaces = plugin + ":";
    for (uint32_t canIndex = 0; canIndex < ChannelCount(); ++canIndex) {
        interfaces += (canIndex ? "," : " ") + Channel(canIndex).interfaceName;
    }
    info = DescribeBoard(ChannelCount(), plugin + "-" + std::to_string(devIndex_), interfaces);
    return true;
}

bool QtCanBusDevice::BeginConnect(QtCanChannel& channel, uint32_t bitRate)
{
    QString error;
    // Created on the Qt thread and parented to Owner(), so a device nobody deleted is removed when
    // the Qt thread stops.
    QCanBusDevice* device =
        QCanBus::instance()->createDevice(plugin_, QString::fromStdString(channel.interfaceName), &error);
    if (device) {
        device->setParent(qt_.Owner());
        channel.device = device;
        // Plug-ins that cannot set the bit rate or filter error frames keep their own settings.
        device->setConfigurationParameter(QCanBusDevice::BitRateKey, QVariant(bitRate));
        device->setConfigurationParameter(QCanBusDevice::ErrorFilterKey,
                                          QVariant::fromValue(QCanBusFrame::FrameErrors(QCanBusFrame::AnyError)));
        // Using device as the context object makes the handlers run on the Qt thread and ends them
        // when Disconnect deletes the device.
        QObject::connect(device, &QCanBusDevice::framesReceived, device, [this, &channel] { TakeReceivedFrames(channel); });
        QObject::connect(device, &QCanBusDevice::stateChanged, device, [this, &channel] { FollowState(channel); });
        std::lock_guard lock(channel.guard);
        // Connecting is set before connectDevice, so AwaitConnection waits instead of seeing the
        // earlier Lost.
        channel.link = QtCanChannel::Link::Connecting;
    }
    const bool connecting = device && device->connectDevice();
    // Called on every attempt, whether or not a device was created or connected.
    QtThread::StopBeforeExit();  // after the plug-in has made its process-wide objects
    // Reads the state once at once, in case connectDevice has already moved it.
    if (connecting) FollowState(channel);
    return connecting;
}

void QtCanBusDevice::FollowState(QtCanChannel& channel)
{
    using Link = QtCanChannel::Link;
    const QCanBusDevice::CanBusDeviceState state = channel.device->state();
    {
        std::lock_guard lock(channel.guard);
        // Any other state, unconnected or closing included, counts as Lost and ends
        // AwaitConnection's wait with failure.
        channel.link = state == QCanBusDevice::ConnectedState    ? Link::Connected
                       : state == QCanBusDevice::ConnectingState ? Link::Connecting
                                                                 : Link::Lost;
    }
    channel.linkChanged.notify_all();
}

void QtCanBusDevice::Disconnect(QtCanChannel& channel)
{
    if (!channel.device) return;
    // Signals are cut first, so no framesReceived or stateChanged handler runs against the channel
    // while the device goes away.
    QObject::disconnect(channel.device, nullptr, nullptr, nullptr);
    channel.device->disconnectDevice();
    delete channel.device;
    channel.device = nullptr;
    std::lock_guard lock(channel.guard);
    channel.link = QtCanChannel::Link::Lost;
}

void QtCanBusDevice::TakeReceivedFrames(QtCanChannel& channel)
{
    // One time stamp, taken after reading, serves the whole batch.
    const QList<QCanBusFrame> frames = channel.device->readAllFrames();
    const Clock::time_point now = Clock::now();
    std::vector<CanFrame> received;
    for (const QCanBusFrame& frame : frames) {
        if (frame.frameType() == QCanBusFrame::ErrorFrame) {
            const CanErrorInfo record = ErrorRecordFromErrorFrame(frame.error(), frame.payload());
            // Error frames never enter the receive queue; those naming no known error (code 0) are
            // dropped.
            if (record.code != 0) channel.errors.Add(record);
        } else if (frame.isValid() && frame.frameType() != QCanBusFrame::UnknownFrame) {
            received.push_back(FromQt(frame));
        }
    }
    std::lock_guard lock(channel.guard);
    channel.ReceiveLocked(received.data(), static_cast<uint32_t>(received.size()), now);
}

uint32_t QtCanBusDevice::Write(QtCanChannel& channel, const CanFrame* frames, uint32_t count)
{
    if (!channel.device) return 0;
    uint32_t taken = 0;
    // Stops when the plug-in's pending writes reach kTransmitCapacity (1000) or writeFrame fails,
    // and returns the number taken. Example: 5 frames with 998 pending take at most 2 if none goes
    // out meanwhile.
    for (; taken < count && channel.device->framesToWrite() < kTransmitCapacity; ++taken) {
        if (!channel.device->writeFrame(ToQt(frames[taken]))) break;
        // A self-received frame is queued at once in its on-wire form, without waiting for the
        // bus.
        if (SelfReception(frames[taken])) {
            const CanFrame own = OnTheWire(frames[taken]);
            std::lock_guard lock(channel.guard);
            channel.ReceiveLocked(&own, 1, Clock::now());
        }
    }
    return taken;
}

}  // namespace ferrolink
