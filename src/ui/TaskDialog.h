#pragma once

#include "ui/WindowGeometry.h"

#include <QDialog>

#include <memory>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TGrabThread;
struct TGrabJob;
class TSizeGripPanel;

// "Grabbing EPG": runs an interactive grab, shows its progress lines as they come, lets the user
// cancel it and, once it has ended, close the dialog with the same button. Created once, reused
// for every grab.
class TfrmTaskDialog : public QDialog {
    Q_OBJECT
public:
    // The dialog stands at place when shown and keeps its place there when hidden.
    explicit TfrmTaskDialog(TWindowPlace& place, QWidget* parent = nullptr);
    ~TfrmTaskDialog() override;

    // Starts the grab and returns at once; the caller shows the dialog next. Raises
    // EAssertionFailed while a grab runs.
    void TestGrab(TGrabJob job);
    bool Running() const { return GrabThread != nullptr; }
    // Stops a grab that still runs and waits for its end (a request under way is abandoned within
    // a second): for a caller whose modal run of the dialog ended under the grab, as when the
    // program is told to stop.
    void StopGrab();
    // Empties the log before a new grab, so the dialog shows the latest run only.
    void ClearLog();
    QString LogText() const;

    // While a grab runs the dialog stays open, whatever asks it to close (frame, Esc, code), so
    // no second grab can start beside it.
    void done(int result) override;
    void setVisible(bool visible) override;

signals:
    // The grab has ended and its thread is gone; the button reads "&OK".
    void GrabEnded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void btnCancelOKClick();
    void btnCopyClick();
    void WMGrabFinished();
    void AddLine(const QString& line);
    void SetProgress(int done, int total);

    QPlainTextEdit* meLOG;
    QProgressBar* pbGrab;
    TSizeGripPanel* SizeGripPanel1;
    QPushButton* btnCopy;
    QPushButton* btnCancelOK;
    std::unique_ptr<TGrabThread> GrabThread;
    TWindowPlace& FPlace;
};
