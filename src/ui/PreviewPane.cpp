#include "ui/PreviewPane.h"

#include "base/Connection.h"
#include "ui/BusyCursor.h"

#include <QFontDatabase>

TPreviewPane::TPreviewPane(const TMemIniFile& EnglishGenres, QWidget* parent)
    : TTextView(parent), FReaders(EnglishGenres)
{
    setObjectName(QStringLiteral("reInfo"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void TPreviewPane::ShowChannel(const TDVBVChannel* channel, const TPreviewChoice& choice, const TConnection& connection)
{
    if (!channel)
        return;
    const TBusyCursor busy;
    SetText(ChannelPreviewText(*channel, choice, FReaders, connection.BaseURL(), QDateTime::currentDateTime(),
                                    QLocale()));
}

void TPreviewPane::ShowEpgStatus(const TDVBVChannel* channel, const TConnection& connection)
{
    if (!channel)
        return;
    const TBusyCursor busy;
    Clear();
    EpgStatusReport(*channel, connection.BaseURL(), QDateTime::currentDateTime(), QLocale(),
                    [this](const QString& line) { AppendLine(line); });
}
