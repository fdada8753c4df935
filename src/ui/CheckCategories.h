#pragma once

#include "channels/CheckPass.h"
#include "ui/WindowGeometry.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TChannelManager;
class TSizeGripPanel;

// " Tick Categories to check or uncheck (Ctrl+R)": a modeless window that ticks or unticks, in one
// pass, every channel of the ticked categories of one root. Created once; closing only hides it.
class TfrmCheckCategories : public QDialog {
    Q_OBJECT
public:
    // Applies a pass (tmCheckCategories or tmUncheckCategories) to the channel marks and the tree
    // that shows them: the main window's ChangeAllChecking with its Root and TickedCategories.
    using TCategoryPass = std::function<void(TCheckMode mode, const QString& root, const QStringList& categories)>;

    // The window stands at places.CheckCategories and notes there whether it is open.
    TfrmCheckCategories(const TChannelManager& manager, TCategoryPass pass, TWindowPlaces& places,
                        QWidget* parent = nullptr);

    // Esc, the frame's close button and "Cl&ose" close it: hidden, and not reopened at the next
    // start. Hiding it otherwise (as the program ends) keeps it marked as open.
    void reject() override;
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillCategories();
    void ToggleSelectedCategory();
    void UpdateButtons();
    void SetButtonsEnabled(bool enabled);
    void btnCheckClick(TCheckMode mode);

    const TChannelManager& FManager;
    TCategoryPass FPass;
    TWindowPlaces& FPlaces;
    QComboBox* cboRoot;
    QTreeWidget* tvCategories;
    TSizeGripPanel* SizeGripPanel1;
    QPushButton* btnCheck;
    QPushButton* btnUncheck;
    QPushButton* btnClose;
};
