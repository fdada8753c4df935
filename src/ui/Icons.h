#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The pictures of the windows are SVG files in the resource folder ":/icons/", named without
// ".svg" here. Rendered at the size asked for, sharp on screens with more than one pixel per point.
QPixmap SvgPixmap(const QString& name, int size);
QIcon SvgIcon(const QString& name);
