// The batches the file sender transmits.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ferrolink.h"

struct SendGroup {
    // The frame settings chosen in the window: id, sendType and isExtended; isRemote and
    // every other field 0.
    CanFrame frameTemplate{};
    // Frames (or text lines) per send as chosen in the window; every batch reads at most
    // this many, whatever the previous batch gave.
    uint32_t framesPerSend = 1;
    // The frames of the current batch, handed to the library in one call.
    std::vector<CanFrame> frames;
};

// Owns its groups; the file sender uses the first one.
class SendGroupList {
public:
    void Add(std::unique_ptr<SendGroup> group);
    void Clear();
    SendGroup* First() const;

private:
    std::vector<std::unique_ptr<SendGroup>> m_groups;
};
