#pragma once

#include <QKeySequence>
#include <QLineEdit>

class TChannelTreeView;

// The box above the channel tree: what is typed filters the tree by channel name; Esc empties it,
// and Down moves on into the tree. Its placeholder names the key that brings the focus here.
class TChannelFilterField : public QLineEdit {
    Q_OBJECT
public:
    TChannelFilterField(TChannelTreeView& tree, const QKeySequence& focusKey, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TChannelTreeView& FTree;
};
