#include "ui/WindowGeometry.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

QList<QRect> AvailableAreas()
{
    QList<QRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    return areas;
}

QMargins Margins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// A window not shown yet has no frame; the frame of another window is the best guess of its size.
QMargins ExpectedFrameMargins(const QWidget& window)
{
    if (const QMargins own = Margins(window); !own.isNull())
        return own;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != &window && other->isVisible())
            if (const QMargins margins = Margins(*other); !margins.isNull())
                return margins;
    return {};
}

void PlaceWindow(QWidget& window, const QRect& frame, const QMargins& margins)
{
    window.resize(frame.size().shrunkBy(margins));
    window.move(frame.topLeft());
}

// Fits a window again once the window manager has framed it.
class TFrameFit : public QObject {
public:
    static inline const QString Name = QStringLiteral("FrameFit");

    explicit TFrameFit(QWidget& window) : QObject(&window), FWindow(window)
    {
        setObjectName(Name);
        window.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (const QMargins margins = Margins(FWindow); !margins.isNull()) {
                Done();
                const QRect frame = FWindow.frameGeometry();
                if (const QRect fitted = PlaceFrame(frame, AvailableAreas()); fitted != frame)
                    PlaceWindow(FWindow, fitted, margins);
            }
            break;
        case QEvent::Hide:
            Done();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Done()
    {
        FWindow.removeEventFilter(this);
        setObjectName(QString());
        deleteLater();
    }

    QWidget& FWindow;
};

} // namespace

QRect PlaceFrame(const QRect& savedFrame, const QList<QRect>& availableAreas)
{
    if (availableAreas.isEmpty())
        return savedFrame;
    QRect area = availableAreas.front();
    long long mostOverlap = 0;
    for (const QRect& candidate : availableAreas) {
        const QRect overlap = candidate.intersected(savedFrame);
        const long long size = static_cast<long long>(overlap.width()) * overlap.height();
        if (size > mostOverlap) {
            mostOverlap = size;
            area = candidate;
        }
    }
    QRect frame(savedFrame.topLeft(), savedFrame.size().boundedTo(area.size()));
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width()));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height()));
    return frame;
}

void ApplyWindowGeometry(QWidget& window, const TWindowGeometry& geometry)
{
    const QMargins margins = ExpectedFrameMargins(window);
    const QRect saved(QPoint(geometry.Left, geometry.Top),
                      QSize(geometry.ClientWidth, geometry.ClientHeight).grownBy(margins));
    PlaceWindow(window, PlaceFrame(saved, AvailableAreas()), margins);
    if (!window.findChild<QObject*>(TFrameFit::Name, Qt::FindDirectChildrenOnly))
        new TFrameFit(window);
}

void KeepWindowGeometry(const QWidget& window, const TWindowGeometry& geometry)
{
    geometry.Left = window.x();
    geometry.Top = window.y();
    geometry.ClientHeight = window.height();
    geometry.ClientWidth = window.width();
}
