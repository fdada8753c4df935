#pragma once

#include "base/MemIniFile.h"
#include "channels/GrabFile.h"
#include "epg/XmltvText.h"

#include <QByteArray>
#include <QString>

// The guide document a grab writes for a grab file, without programmes.
inline QByteArray GuideOfChannels(const TMemIniFile& grabFile)
{
    QString document = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tv>\r\n");
    for (const TGrabEntry& entry : GrabEntries(grabFile))
        document += XmltvChannelElement(entry);
    return (document + QStringLiteral("</tv>\r\n")).toUtf8();
}
