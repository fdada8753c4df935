#pragma once

#include "channels/Channel.h"

#include <QString>

#include <cstdint>
#include <memory>

// A channel as the server's list names it: its place in the tree and its EPG id; a test sets
// whatever else it needs.
inline std::unique_ptr<TDVBVChannel> MakeChannel(const QString& root, const QString& category, const QString& name,
                                                 std::int64_t epgId = 0)
{
    auto channel = std::make_unique<TDVBVChannel>();
    channel->Root = root;
    channel->Category = category;
    channel->Name = name;
    channel->rEPGChannelID.ID = epgId;
    return channel;
}
