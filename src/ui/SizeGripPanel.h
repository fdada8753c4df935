#pragma once

#include <QFrame>

class QSizeGrip;

// A raised panel, used as a window's bottom button bar, whose lower right square resizes the
// window as the window's own lower right corner would; the rest of it is a plain panel.
class TSizeGripPanel : public QFrame {
    Q_OBJECT
public:
    explicit TSizeGripPanel(QWidget* parent = nullptr);

    // In the panel's coordinates: as wide as a horizontal scroll bar's arrow and as high as a
    // vertical one's, each plus the bevel, in the lower right corner. Follows the panel's size.
    QRect GripRect() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSizeGrip* FGrip;
};
