#pragma once

#include <QList>
#include <QRect>

class QWidget;

// Where a window's place and size are kept for the settings file: left and top edges of its frame,
// size of its client area.
struct TWindowGeometry {
    int& Left;
    int& Top;
    int& ClientHeight;
    int& ClientWidth;
};

// Where a window's frame goes: the saved frame shrunk to fit into the available area of the screen
// it overlaps most (the first area when it overlaps none) and moved into it.
QRect PlaceFrame(const QRect& savedFrame, const QList<QRect>& availableAreas);

// Puts the window's frame where the values say and gives its client area their size, both fitted
// into the available area of a screen. Call it before the window is shown: only then does the
// window system place the frame, not the client area, at the given point. Once the window manager
// has told the frame's size, the window is fitted again with it.
void ApplyWindowGeometry(QWidget& window, const TWindowGeometry& geometry);
// Copies the window's place (frame) and size (client area) back, as it is hidden.
void KeepWindowGeometry(const QWidget& window, const TWindowGeometry& geometry);
