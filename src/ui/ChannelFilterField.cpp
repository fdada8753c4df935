#include "ui/ChannelFilterField.h"

#include "ui/ChannelTree.h"

#include <QKeyEvent>

TChannelFilterField::TChannelFilterField(TChannelTreeView& tree, const QKeySequence& focusKey, QWidget* parent)
    : QLineEdit(parent), FTree(tree)
{
    setObjectName(QStringLiteral("edFilter"));
    setPlaceholderText(tr("Filter channels by name (%1)").arg(focusKey.toString(QKeySequence::NativeText)));
    setClearButtonEnabled(true);
    connect(this, &QLineEdit::textChanged, &FTree, &TChannelTreeView::SetFilterText);
}

namespace {

// Keys that edit or move in the text: plain and shifted keys other than F1 to F35, and with Ctrl
// the desktop's cut, copy, paste, select all, undo and redo and the moves and deletions by word.
bool IsTextEditingKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const int key = event.key();
    if (modifiers == Qt::NoModifier)
        return key < Qt::Key_F1 || key > Qt::Key_F35;
    if (modifiers != Qt::ControlModifier)
        return false;
    switch (key) {
    case Qt::Key_X:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_A:
    case Qt::Key_Z:
    case Qt::Key_Y:
    case Qt::Key_Insert:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TChannelFilterField::event(QEvent* event)
{
    // The line edit claims Ctrl keys of its own (Ctrl+U, Ctrl+E, ...) before the window's shortcuts
    // see them; only the editing keys stay with the text, so the window's keys work here as anywhere.
    if (event->type() == QEvent::ShortcutOverride && !IsTextEditingKey(*static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
    }
    return QLineEdit::event(event);
}

void TChannelFilterField::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Escape && !text().isEmpty()) {
        clear();
        event->accept();
        return;
    }
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Down) {
        FTree.setFocus(Qt::TabFocusReason);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
