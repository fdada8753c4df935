#pragma once

#include "Replies.h"

#include <QByteArray>

#include <cstddef>
#include <string>

// One channel's EPG reply of at least minimumSize bytes from the stand-in server's generator, so the
// benchmarks read what the tests serve.
inline QByteArray GeneratedEpgReply(std::size_t minimumSize)
{
    const std::uint64_t channel = (std::uint64_t{6} << 56) | TGeneratedReplies::EpgIdOfChannel(0);
    const TEpgQuery query{channel, ParseStamp("20131027000000"), std::nullopt};
    // About 700 bytes a programme; the guess is corrected until the reply is large enough.
    int programmes = static_cast<int>(minimumSize / 700) + 1;
    for (;;) {
        const std::string reply = TGeneratedReplies(1, programmes).Epg(query);
        if (reply.size() >= minimumSize)
            return QByteArray::fromStdString(reply);
        programmes = static_cast<int>(static_cast<double>(programmes) * 1.05 * minimumSize / reply.size()) + 1;
    }
}
