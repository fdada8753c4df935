// Any bytes as a grab file: the grab's channel elements of its entries must be well-formed XML in
// the guide, and its texts, shown on a terminal or in the run log, must hold no control character
// but the program's own line ends.
#include "ExpatPeer.h"
#include "GuideOfChannels.h"
#include "base/MemIniFile.h"
#include "base/TextFormat.h"
#include "channels/GrabFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

bool HoldsAControlCharacter(const QString& text)
{
    const QString withoutLineEnds = QString(text).remove(CrLf);
    for (const QChar c : withoutLineEnds)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TMemIniFile grabFile;
    grabFile.SetText(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!ExpatParses(GuideOfChannels(grabFile)))
        std::abort();
    for (const TGrabEntry& entry : GrabEntries(grabFile))
        if (HoldsAControlCharacter(EscapeControlCharacters(entry.Key + u'=' + entry.Value)))
            std::abort();
    return 0;
}
