// Any bytes as the grabber's configuration file: what it reads, written back as --configure writes
// it, reads again as the same server, password, EPG kind and channels (a channel line never turns
// into a setting or a section), and its channels' elements in the guide are well-formed XML.
#include "ExpatPeer.h"
#include "GuideOfChannels.h"
#include "app/GrabberConfig.h"
#include "base/Exceptions.h"
#include "base/MemIniFile.h"
#include "base/TextFormat.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

std::optional<TGrabberConfig> ConfigOf(const QByteArray& bytes)
{
    TMemIniFile file;
    file.SetText(QString::fromUtf8(bytes.startsWith(Utf8Bom) ? bytes.mid(Utf8Bom.size()) : bytes));
    try {
        return GrabberConfigOf(file);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

bool SameChannels(const QList<TGrabEntry>& a, const QList<TGrabEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].Key != b[i].Key || a[i].Value != b[i].Value)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<TGrabberConfig> config = ConfigOf(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!config)
        return 0;
    const TMemIniFile written = GrabberConfigDocument(*config);
    const std::optional<TGrabberConfig> again = ConfigOf(written.ToBytes());
    if (!again || !(again->Connection == config->Connection) || again->Kind != config->Kind
        || !SameChannels(again->Channels, config->Channels))
        std::abort();
    if (!ExpatParses(GuideOfChannels(written)))
        std::abort();
    return 0;
}
