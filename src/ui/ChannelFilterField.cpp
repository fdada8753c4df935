#include "ui/ChannelFilterField.h"

#include "ui/ChannelTree.h"

#include <QKeyEvent>

TChannelFilterField::TChannelFilterField(TChannelTreeView& tree, const QKeySequence& focusKey, QWidget* parent)
    : QLineEdit(parent), FTree(tree)
{
    setObjectName(QStringLiteral("edFilter"));
    setPlaceholderText(QStringLiteral("Filter channels by name (") + focusKey.toString(QKeySequence::NativeText)
                       + u')');
    setClearButtonEnabled(true);
    connect(this, &QLineEdit::textChanged, &FTree, &TChannelTreeView::SetFilterText);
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
