#include "ui/WindowGeometry.h"

#include <QWidget>

void ApplyWindowGeometry(QWidget& window, const TWindowGeometry& geometry)
{
    window.move(geometry.Left, geometry.Top);
    window.resize(geometry.ClientWidth, geometry.ClientHeight);
}

void KeepWindowGeometry(const QWidget& window, const TWindowGeometry& geometry)
{
    geometry.Left = window.x();
    geometry.Top = window.y();
    geometry.ClientHeight = window.height();
    geometry.ClientWidth = window.width();
}
