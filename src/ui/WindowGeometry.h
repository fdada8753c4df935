#pragma once

class QWidget;

// Where a window's place and size are kept for the settings file: left and top edges of its frame,
// size of its client area.
struct TWindowGeometry {
    int& Left;
    int& Top;
    int& ClientHeight;
    int& ClientWidth;
};

// Puts the window where the values say, before it is shown.
void ApplyWindowGeometry(QWidget& window, const TWindowGeometry& geometry);
// Copies the window's place and size back, as it is hidden.
void KeepWindowGeometry(const QWidget& window, const TWindowGeometry& geometry);
