// Any server reply through every reader the program has: the EPG converter, re-indenter and
// counter, the favourites and channel-list readers into a channel manager, and what is built from
// the channels afterwards (grab-file entries, info texts, the guide's channel elements). Each may
// fail only with Exception, and what the converter makes of a reply it accepts, and the channel
// elements of the channels' names, must be well-formed XML in the grab's document.
#include "ExpatPeer.h"
#include "base/Exceptions.h"
#include "base/MemIniFile.h"
#include "channels/ChannelListReader.h"
#include "channels/ChannelManager.h"
#include "epg/DMSEpgReaders.h"
#include "GuideOfChannels.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

template <typename Reader>
bool Parse(Reader& reader, const QByteArray& reply)
{
    try {
        reader.ParseUTF8String(reply);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void ReadChannelList(const QByteArray& reply)
{
    TChannelManager manager;
    try {
        // The same bytes serve as favourites and as channel list, so both readers see everything.
        TDMSChannelReader reader(manager, reply);
        reader.EvaluateEnteties = true;
        Parse(reader, reply);
    } catch (const Exception&) {
    }
    for (TDVBVChannel* channel : manager.GetAllChannels()) {
        channel->IsChecked = true;
        if (channel->AllInfo().isEmpty())
            std::abort();
    }
    TMemIniFile grab;
    manager.CheckedToMemIniFile(grab);
    // Every ticked channel must survive as one grab-file line: no name may split or add lines.
    TMemIniFile reread;
    reread.SetText(QString::fromUtf8(grab.ToBytes().mid(3)));
    if (reread.ReadSectionValues(QStringLiteral("Channels")).size() != grab.ReadSectionValues(QStringLiteral("Channels")).size())
        std::abort();
    // and whatever the server calls a channel, the guide's channel elements stay well-formed.
    if (!ExpatParses(GuideOfChannels(reread)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("TZ", "Europe/Berlin", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray reply(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    TMemIniFile genres;
    genres.SetText(QStringLiteral("[Genre]\n16=Movie/Drama\n32=News\n"));
    TDMSEpgToXmltv converter(genres);
    TFormatDMSEPG formatter;
    TDMSCountProgrammeItems counter;
    // Strict readers must accept the programmes inside the document the grab writes around them.
    if (Parse(converter, reply)
        && !ExpatParses("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tv>\r\n" + converter.Output() + "</tv>\r\n"))
        std::abort();
    Parse(formatter, reply);
    Parse(counter, reply);
    // A reused reader gives what a fresh one gives.
    const QByteArray first = converter.Output();
    converter.Clear();
    Parse(converter, reply);
    if (converter.Output() != first)
        std::abort();

    ReadChannelList(reply);
    return 0;
}
