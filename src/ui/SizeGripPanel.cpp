/*
 * A raised frame with a QSizeGrip child in its lower right square. Each resize moves the grip to
 * GripRect and raises it above the panel's other children. The grip takes presses in the whole
 * square but draws its glyph shrunk by the bevel's width.
 */
#include "ui/SizeGripPanel.h"

#include <QPainter>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionSizeGrip>

namespace {

// Takes presses in the whole grip square but draws its glyph inside the panel's bevel.
class TInsetSizeGrip : public QSizeGrip {
public:
    TInsetSizeGrip(QWidget* parent, int inset) : QSizeGrip(parent), FInset(inset) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionSizeGrip option;
        option.initFrom(this);
        // The rect shrinks on the right and bottom only. For example, a 17-pixel square with inset
        // 1 draws its glyph in 16 pixels from the top left.
        option.rect = rect().adjusted(0, 0, -FInset, -FInset);
        option.corner = Qt::BottomRightCorner;
        style()->drawControl(QStyle::CE_SizeGrip, &option, &painter, this);
    }

private:
    int FInset;
};

} // namespace

TSizeGripPanel::TSizeGripPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // The inset is fixed here, after the line width is set, so it matches the bevel.
    FGrip = new TInsetSizeGrip(this, lineWidth());
}

QRect TSizeGripPanel::GripRect() const
{
    const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int side = arrow + lineWidth();
    const QRect client = rect();
    // right() + 1 is the panel's width. For example, width 635 and side 17 put the square at x
    // 618.
    return QRect(client.right() + 1 - side, client.bottom() + 1 - side, side, side);
}

void TSizeGripPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FGrip->setGeometry(GripRect());
    // Raised so that widgets laid out in the panel do not cover the grip.
    FGrip->raise();
}
