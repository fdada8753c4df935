#include "ui/PreviewPane.h"

#include "ui/BusyCursor.h"

#include <QFontDatabase>

TPreviewPane::TPreviewPane(const TMemIniFile& EnglishGenres, QWidget* parent)
    : QPlainTextEdit(parent), FReaders(EnglishGenres)
{
    setObjectName(QStringLiteral("reInfo"));
    setReadOnly(true);
    // A read-only pane needs no undo history, and a replaced reply of megabytes would fill it.
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void TPreviewPane::ShowChannel(const TDVBVChannel* channel, const TPreviewChoice& choice)
{
    if (!channel)
        return;
    const TBusyCursor busy;
    setPlainText(ChannelPreviewText(*channel, choice, FReaders, BaseURL(), QDateTime::currentDateTime(),
                                    QLocale::system()));
}

void TPreviewPane::ShowEpgStatus(const TDVBVChannel* channel)
{
    if (!channel)
        return;
    const TBusyCursor busy;
    clear();
    EpgStatusReport(*channel, BaseURL(), QDateTime::currentDateTime(), QLocale::system(),
                    [this](const QString& line) { appendPlainText(line); });
}
