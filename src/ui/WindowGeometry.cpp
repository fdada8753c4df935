#include "ui/WindowGeometry.h"

#include "base/MemIniFile.h"
#include "base/Settings.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <array>
#include <span>
#include <type_traits>
#include <utility>

namespace {

// Int is const when the keys are only written.
template <typename Int>
struct TGeometryKey {
    const char* Name;
    Int& Value;
    // A size, or else a coordinate.
    bool IsSize;
};

template <typename Places>
using TKeyOf = TGeometryKey<std::remove_reference_t<decltype((std::declval<Places&>().ChannelTreeWidth))>>;

// In the order the file is written; the check-by-category window's open flag goes between the
// tree's width and the grab dialog's place.
template <typename Places>
auto GeometryKeys(Places& places)
{
    return std::to_array<TKeyOf<Places>>({
        {"frmMainTop", places.Main.Top, false},
        {"frmMainLeft", places.Main.Left, false},
        {"frmMainClientHeight", places.Main.ClientHeight, true},
        {"frmMainClientWidth", places.Main.ClientWidth, true},
        {"frmCheckCategoriesLeft", places.CheckCategories.Left, false},
        {"frmCheckCategoriesTop", places.CheckCategories.Top, false},
        {"frmCheckCategoriesClientHeight", places.CheckCategories.ClientHeight, true},
        {"frmCheckCategoriesClientWidth", places.CheckCategories.ClientWidth, true},
        {"tvChannelsWidth", places.ChannelTreeWidth, true},
        {"frmTaskDialogTop", places.TaskDialog.Top, false},
        {"frmTaskDialogLeft", places.TaskDialog.Left, false},
        {"frmTaskDialogClientHeight", places.TaskDialog.ClientHeight, true},
        {"frmTaskDialogClientWidth", places.TaskDialog.ClientWidth, true},
    });
}
constexpr std::size_t keysBeforeVisible = 9;

const QString visibleKey = QStringLiteral("frmCheckCategoriesVisible");
const QString fileDialogFolderKey = QStringLiteral("FileDialogFolder");

// Larger than any desktop, small enough that no window of that size can exhaust the memory: the
// windows fit themselves to the screen, so a value read only has to be sane.
constexpr int maxCoordinate = 16384;
constexpr int maxSize = 16384;

void ReadIntegers(const TMemIniFile& file, const auto& keys)
{
    for (const auto& key : keys)
        key.Value = std::clamp(file.ReadInteger(SettingsSection, QLatin1String(key.Name), key.Value),
                               key.IsSize ? 0 : -maxCoordinate, key.IsSize ? maxSize : maxCoordinate);
}

void WriteIntegers(TMemIniFile& file, const auto& keys)
{
    for (const auto& key : keys)
        file.WriteInteger(SettingsSection, QLatin1String(key.Name), key.Value);
}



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
    if (PlatformPlacesWindows())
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

TWindowPlaces ReadWindowPlaces(const TMemIniFile& file)
{
    TWindowPlaces places;
    ReadIntegers(file, GeometryKeys(places));
    places.CheckCategoriesVisible = file.ReadBool(SettingsSection, visibleKey, places.CheckCategoriesVisible);
    places.FileDialogFolder = file.ReadString(SettingsSection, fileDialogFolderKey, {});
    return places;
}

void WriteWindowPlaces(TMemIniFile& file, const TWindowPlaces& places)
{
    const auto keys = GeometryKeys(places);
    WriteIntegers(file, std::span(keys).first(keysBeforeVisible));
    file.WriteBool(SettingsSection, visibleKey, places.CheckCategoriesVisible);
    WriteIntegers(file, std::span(keys).subspan(keysBeforeVisible));
    // Added once a dialog was used, so a file of a user who never chose a file stays as it was.
    if (!places.FileDialogFolder.isEmpty())
        file.WriteString(SettingsSection, fileDialogFolderKey, places.FileDialogFolder);
}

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

void ApplyWindowGeometry(QWidget& window, const TWindowPlace& place)
{
    const QMargins margins = ExpectedFrameMargins(window);
    const QRect saved(QPoint(place.Left, place.Top), QSize(place.ClientWidth, place.ClientHeight).grownBy(margins));
    PlaceWindow(window, PlaceFrame(saved, AvailableAreas()), margins);
    if (!window.findChild<QObject*>(TFrameFit::Name, Qt::FindDirectChildrenOnly))
        new TFrameFit(window);
}

bool PlatformPlacesWindows() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

void KeepWindowGeometry(const QWidget& window, TWindowPlace& place)
{
    // Where the platform never tells, the place saved before stays for the next session that can.
    if (PlatformPlacesWindows()) {
        place.Left = window.x();
        place.Top = window.y();
    }
    place.ClientHeight = window.height();
    place.ClientWidth = window.width();
}
