#pragma once

#include "epg/ChannelPreview.h"
#include "epg/XmltvGuide.h"

#include <QLabel>
#include <QPersistentModelIndex>
#include <QWidget>

#include <vector>

class QStackedWidget;
class TGuideTable;
class TPreviewPane;

// What the pane shows, in words: the channel's label, the view, and for the EPG views the EPG kind
// and range, as "[12] ZDF HD · XMLTV EPG · DVB · from now on".
QString PreviewSubject(const QString& channelLabel, const TPreviewChoice& choice);
QString EpgStatusSubject(const QString& channelLabel);

// A request that did not bring what it was asked for (stopped or failed): for which node, what it
// was to show, and why in a few words. No reason: nothing missed.
struct TPreviewMiss {
    QPersistentModelIndex Node;
    QString Subject;
    QString Reason;
};

// The line above the pane: what the pane shows (subject, for the node shown) and, when the tree's
// selected node is not that one, what is selected, so the pane never silently shows another
// channel than the selected one. An empty subject: nothing shown yet. When the selected node's
// request was missed, the line says so first and calls what the pane still shows earlier.
QString PreviewHeaderText(const QString& subject, const QModelIndex& shown, const QModelIndex& selected,
                          const TPreviewMiss& missed = {});
// The reason of a request stopped by the user.
QString PreviewStoppedReason();

// That line as a widget: one line, plain text, cut with "…" when narrow (then whole as a tool tip).
class TPreviewHeader : public QLabel {
    Q_OBJECT
public:
    explicit TPreviewHeader(QWidget* parent = nullptr);

    // The pane now shows subject, for that node of the channel tree; a miss is over.
    void SetShown(const QModelIndex& node, const QString& subject);
    // The request for that node and subject was stopped or failed; the pane shows what it showed.
    // An empty reason: a new request is out, nothing missed.
    void SetMissed(const QModelIndex& node, const QString& subject, const QString& reason);
    // The tree's selected node is now that one (none: invalid).
    void SetSelected(const QModelIndex& node);
    const QString& FullText() const { return FText; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Update();

    QPersistentModelIndex FShown;
    QPersistentModelIndex FSelected;
    QString FSubject;
    TPreviewMiss FMissed;
    QString FText;
};

// The right-hand side of the main window: the header line above the pane, which shows either the
// text view or the guide table.
class TPreviewArea : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewArea(TPreviewPane* pane, QWidget* parent = nullptr);

    TPreviewHeader* Header() const { return FHeader; }
    TGuideTable* Guide() const { return FGuide; }
    void ShowText();
    void ShowGuide(std::vector<TGuideProgramme> programmes);
    bool ShowsGuide() const;

private:
    TPreviewHeader* FHeader;
    QStackedWidget* FStack;
    TPreviewPane* FPane;
    TGuideTable* FGuide;
};
