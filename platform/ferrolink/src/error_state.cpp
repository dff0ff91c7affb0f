#include "error_state.h"

#include <algorithm>

namespace ferrolink {

void ErrorState::Clear()
{
    std::lock_guard lock(mutex_);
    transmitCounter_ = 0;
    receiveCounter_ = 0;
    pending_.clear();
}

ErrorState::Level ErrorState::LevelLocked() const
{
    if (transmitCounter_ > 255) return Level::BusOff;
    const uint32_t worst = std::max(transmitCounter_, receiveCounter_);
    if (worst >= 128) return Level::Passive;
    if (worst >= 96) return Level::Warning;
    return Level::Active;
}

// A full list keeps what it holds, as a full receive queue does, and records no further bus
// error: a sender that nobody acknowledges makes one with every attempt, thousands a second. A
// change of level and every other record still enter, in the place of the newest bus error, so
// that a reader that fell behind sees how the controller's state went.
void ErrorState::PushLocked(const CanErrorInfo& record)
{
    if (pending_.size() == kMaxPending) {
        if (record.code == kBusError) return;
        const auto newestBusError =
            std::ranges::find(pending_.rbegin(), pending_.rend(), uint32_t{kBusError}, &CanErrorInfo::code);
        if (newestBusError == pending_.rend()) pending_.pop_front();
        else pending_.erase(std::next(newestBusError).base());
    }
    pending_.push_back(record);
}

void ErrorState::AddLocked(uint32_t code, uint8_t ecc)
{
    CanErrorInfo record{};
    record.code = code;
    record.passive[0] = ecc;
    record.passive[1] = static_cast<uint8_t>(std::min<uint32_t>(receiveCounter_, 255));
    record.passive[2] = static_cast<uint8_t>(std::min<uint32_t>(transmitCounter_, 255));
    PushLocked(record);
}

void ErrorState::ReportLevelChangeLocked(Level before)
{
    const Level now = LevelLocked();
    if (now <= before) return;
    if (before < Level::Warning) AddLocked(kErrorWarning, 0);
    if (before < Level::Passive && now >= Level::Passive) AddLocked(kErrorPassive, 0);
    if (now == Level::BusOff) AddLocked(kBusOff, 0);
}

void ErrorState::AckError(bool dominantInErrorFlag)
{
    std::lock_guard lock(mutex_);
    const Level before = LevelLocked();
    if (before != Level::Passive || dominantInErrorFlag) transmitCounter_ += 8;
    AddLocked(kBusError, kEccAckError);
    ReportLevelChangeLocked(before);
}

void ErrorState::TransmitSucceeded(uint32_t frames)
{
    std::lock_guard lock(mutex_);
    transmitCounter_ -= std::min(transmitCounter_, frames);
}

void ErrorState::ReceiveErrors(uint8_t ecc, uint32_t frames)
{
    std::lock_guard lock(mutex_);
    for (uint32_t i = 0; i < frames; ++i) {
        const Level before = LevelLocked();
        if (receiveCounter_ < 255) ++receiveCounter_;
        AddLocked(kBusError, ecc);
        ReportLevelChangeLocked(before);
    }
}

void ErrorState::ReceiveSucceeded(uint32_t frames)
{
    std::lock_guard lock(mutex_);
    receiveCounter_ -= std::min(receiveCounter_, frames);
}

void ErrorState::Report(uint32_t code)
{
    std::lock_guard lock(mutex_);
    AddLocked(code, 0);
}

void ErrorState::Add(const CanErrorInfo& record)
{
    std::lock_guard lock(mutex_);
    PushLocked(record);
}

bool ErrorState::BusOff() const
{
    std::lock_guard lock(mutex_);
    return LevelLocked() == Level::BusOff;
}

bool ErrorState::ErrorActive() const
{
    std::lock_guard lock(mutex_);
    const Level level = LevelLocked();
    return level == Level::Active || level == Level::Warning;
}

CanErrorInfo ErrorState::Take()
{
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return CanErrorInfo{};
    const CanErrorInfo record = pending_.front();
    pending_.pop_front();
    return record;
}

}  // namespace ferrolink
