// A channel as the VCI_ calls address it. The program keeps its channels as signed numbers
// (PluginChannel); this is the one place where they become the library's unsigned ones, and
// where a negative device type, index or channel is refused instead of becoming a number
// near four billion.
#pragma once

#include "name_share/PluginChannel.h"

#include <cstdint>
#include <optional>

struct ChannelAddress {
    uint32_t devType = 0;
    uint32_t devIndex = 0;
    uint32_t canIndex = 0;

    static std::optional<ChannelAddress> Of(const PluginChannel& channel)
    {
        if (channel.devType < 0 || channel.devIndex < 0 || channel.canIndex < 0) return std::nullopt;
        return ChannelAddress{static_cast<uint32_t>(channel.devType), static_cast<uint32_t>(channel.devIndex),
                              static_cast<uint32_t>(channel.canIndex)};
    }
};
