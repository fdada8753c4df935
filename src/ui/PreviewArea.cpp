/*
 * Turns the preview's state into words and lays out the right-hand side of the main window. Free
 * functions build subject strings from the channel label, view name, EPG kind and range.
 * PreviewHeaderText then picks between a missed request, the shown subject and a description of
 * the selection. TPreviewHeader stores the shown node, the selected node, the subject and the
 * miss, and rebuilds and elides its text after every setter and resize. TPreviewArea stacks the
 * text pane and the guide table under that header.
 */
#include "ui/PreviewArea.h"

#include "ui/ChannelTree.h"
#include "ui/GuideTable.h"
#include "ui/PreviewPane.h"

#include <QCoreApplication>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString separator = QStringLiteral(" · ");

QString ViewName(TPreviewView view)
{
    switch (view) {
    case TPreviewView::ChannelInfo:
        return QCoreApplication::translate("TPreviewArea", "Channel Info");
    case TPreviewView::ServerEpg:
        return QCoreApplication::translate("TPreviewArea", "DVBViewer Media Server EPG");
    case TPreviewView::XmltvEpg:
        return QCoreApplication::translate("TPreviewArea", "XMLTV EPG");
    case TPreviewView::Guide:
        return QCoreApplication::translate("TPreviewArea", "Guide");
    }
    // Only reached for a value outside the enum.
    return {};
}

QString NodeLabel(const QModelIndex& node) { return node.data().toString(); }

} // namespace

// Channel Info stops after the view name, as "[12] ZDF HD · Channel Info"; the EPG views add the
// kind from EPGTypeNames and the range.
QString PreviewSubject(const QString& channelLabel, const TPreviewChoice& choice)
{
    QString subject = channelLabel + separator + ViewName(choice.View);
    if (choice.View != TPreviewView::ChannelInfo)
        subject += separator + EPGTypeNames[choice.Kind] + separator
                   + (choice.Range == TPreviewRange::FromNow ? QCoreApplication::translate("TPreviewArea", "from now on")
                                                                   : QCoreApplication::translate("TPreviewArea", "all EPG"));
    return subject;
}

QString EpgStatusSubject(const QString& channelLabel) { return channelLabel + separator + QCoreApplication::translate("TPreviewArea", "EPG Status"); }

QString PreviewStoppedReason() { return QCoreApplication::translate("TPreviewArea", "stopped \u2014 F5 or select again to load"); }

// The checks run in order. First, a miss on the selected node wins: "X · EPG Status: stopped …;
// below, earlier: Y". Next comes the subject alone when the selected node is the one shown.
// Otherwise the line describes the selection, with the shown subject appended after "; below:"
// when there is one.
QString PreviewHeaderText(const QString& subject, const QModelIndex& shown, const QModelIndex& selected,
                          const TPreviewMiss& missed)
{
    if (!missed.Reason.isEmpty() && selected.isValid() && selected == missed.Node)
        return missed.Subject + QStringLiteral(": ") + missed.Reason
               + (subject.isEmpty() ? QString() : QCoreApplication::translate("TPreviewArea", "; below, earlier: %1").arg(subject));
    if (!subject.isEmpty() && selected.isValid() && selected == shown)
        return subject;
    QString selection;
    // Level -1 means no valid selection, 0 a root and 1 a category; deeper nodes are channels.
    switch (TChannelTreeModel::Level(selected)) {
    case -1:
        selection = QCoreApplication::translate("TPreviewArea", "No channel selected");
        break;
    case 0:
        selection = QCoreApplication::translate("TPreviewArea", "Root \"%1\": no preview").arg(NodeLabel(selected));
        break;
    case 1:
        selection = QCoreApplication::translate("TPreviewArea", "Category \"%1\": no preview").arg(NodeLabel(selected));
        break;
    default:
        selection = QCoreApplication::translate("TPreviewArea", "%1: not shown yet").arg(NodeLabel(selected));
        break;
    }
    return subject.isEmpty() ? selection : selection + QCoreApplication::translate("TPreviewArea", "; below: %1").arg(subject);
}

TPreviewHeader::TPreviewHeader(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("lblPreview"));
    // Names come from the server: never markup.
    setTextFormat(Qt::PlainText);
    // However long the line, it never widens the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMargin(3);
    // Sets the text from the empty state at once, before any setter is called.
    Update();
}

void TPreviewHeader::SetShown(const QModelIndex& node, const QString& subject)
{
    FShown = node;
    FSubject = subject;
    // A new result ends any earlier miss.
    FMissed = {};
    Update();
}

void TPreviewHeader::SetMissed(const QModelIndex& node, const QString& subject, const QString& reason)
{
    // The shown node and subject are kept, so the header can still name them as earlier.
    FMissed = {node, subject, reason};
    Update();
}

void TPreviewHeader::SetSelected(const QModelIndex& node)
{
    FSelected = node;
    Update();
}

void TPreviewHeader::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Update();
}

void TPreviewHeader::Update()
{
    FText = PreviewHeaderText(FSubject, FShown, FSelected, FMissed);
    // The margin applies on both sides. A 200-pixel contents width with margin 3 leaves 194
    // pixels, and the width is clamped at 0 when it is very narrow.
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(FText, Qt::ElideRight, qMax(room, 0));
    setText(shown);
    // The tool tip appears only when the line was cut, and it carries the full text.
    setToolTip(shown == FText ? QString() : PlainToolTip(FText));
}

// The pane sits at stack index 0 and the guide at 1. The stack's stretch of 1 gives it all the
// extra height, so the header keeps its fixed one.
TPreviewArea::TPreviewArea(TPreviewPane* pane, QWidget* parent)
    : QWidget(parent), FHeader(new TPreviewHeader), FStack(new QStackedWidget), FPane(pane), FGuide(new TGuideTable)
{
    FStack->addWidget(FPane);
    FStack->addWidget(FGuide);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FHeader);
    layout->addWidget(FStack, 1);
}

void TPreviewArea::ShowText() { FStack->setCurrentWidget(FPane); }

void TPreviewArea::ShowGuide(std::vector<TGuideProgramme> programmes)
{
    // The programmes are moved into the table before it is raised, so it never shows stale rows.
    FGuide->SetProgrammes(std::move(programmes));
    FStack->setCurrentWidget(FGuide);
}

bool TPreviewArea::ShowsGuide() const { return FStack->currentWidget() == FGuide; }
