#include "ui/WindowGeometry.h"

#include "base/MemIniFile.h"
#include "base/Settings.h"

#include <QWidget>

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
};

template <typename Places>
using TKeyOf = TGeometryKey<std::remove_reference_t<decltype((std::declval<Places&>().ChannelTreeWidth))>>;

// In the order the file is written; the check-by-category window's open flag goes between the
// tree's width and the grab dialog's place.
template <typename Places>
auto GeometryKeys(Places& places)
{
    return std::to_array<TKeyOf<Places>>({
        {"frmMainTop", places.Main.Top},
        {"frmMainLeft", places.Main.Left},
        {"frmMainClientHeight", places.Main.ClientHeight},
        {"frmMainClientWidth", places.Main.ClientWidth},
        {"frmCheckCategoriesLeft", places.CheckCategories.Left},
        {"frmCheckCategoriesTop", places.CheckCategories.Top},
        {"frmCheckCategoriesClientHeight", places.CheckCategories.ClientHeight},
        {"frmCheckCategoriesClientWidth", places.CheckCategories.ClientWidth},
        {"tvChannelsWidth", places.ChannelTreeWidth},
        {"frmTaskDialogTop", places.TaskDialog.Top},
        {"frmTaskDialogLeft", places.TaskDialog.Left},
        {"frmTaskDialogClientHeight", places.TaskDialog.ClientHeight},
        {"frmTaskDialogClientWidth", places.TaskDialog.ClientWidth},
    });
}
constexpr std::size_t keysBeforeVisible = 9;

const QString visibleKey = QStringLiteral("frmCheckCategoriesVisible");

void ReadIntegers(const TMemIniFile& file, const auto& keys)
{
    for (const auto& key : keys)
        key.Value = file.ReadInteger(SettingsSection, QLatin1String(key.Name), key.Value);
}

void WriteIntegers(TMemIniFile& file, const auto& keys)
{
    for (const auto& key : keys)
        file.WriteInteger(SettingsSection, QLatin1String(key.Name), key.Value);
}

} // namespace

TWindowPlaces ReadWindowPlaces(const TMemIniFile& file)
{
    TWindowPlaces places;
    ReadIntegers(file, GeometryKeys(places));
    places.CheckCategoriesVisible = file.ReadBool(SettingsSection, visibleKey, places.CheckCategoriesVisible);
    return places;
}

void WriteWindowPlaces(TMemIniFile& file, const TWindowPlaces& places)
{
    const auto keys = GeometryKeys(places);
    WriteIntegers(file, std::span(keys).first(keysBeforeVisible));
    file.WriteBool(SettingsSection, visibleKey, places.CheckCategoriesVisible);
    WriteIntegers(file, std::span(keys).subspan(keysBeforeVisible));
}

void ApplyWindowGeometry(QWidget& window, const TWindowPlace& place)
{
    window.move(place.Left, place.Top);
    window.resize(place.ClientWidth, place.ClientHeight);
}

void KeepWindowGeometry(const QWidget& window, TWindowPlace& place)
{
    place.Left = window.x();
    place.Top = window.y();
    place.ClientHeight = window.height();
    place.ClientWidth = window.width();
}
