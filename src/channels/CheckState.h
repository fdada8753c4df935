#pragma once

#include <QObject>

class TDVBVChannel;

// The ticked count and the unsaved-changes flag of one channel set. The marks themselves are the
// channels' IsChecked; every change of a mark goes through here so the count never drifts from
// them, and listeners (status bar, enabling rules) hear of it through Changed.
class TCheckState : public QObject {
    Q_OBJECT
public:
    int CheckedCount() const { return FCheckedCount; }
    // True once a mark was set since the channel set was loaded, opened or saved, even when the
    // mark did not change.
    bool Modified() const { return FModified; }

    void Toggle(TDVBVChannel& channel);
    void SetChecked(TDVBVChannel& channel, bool checked);
    // Cleared after a grab file has been opened or saved.
    void SetModified(bool modified);
    // A new channel set: nothing ticked, nothing to save.
    void Reset();

    // Holds back Changed while a pass over many channels runs, then sends it once.
    class TUpdateScope {
    public:
        explicit TUpdateScope(TCheckState& state);
        ~TUpdateScope();
        TUpdateScope(const TUpdateScope&) = delete;
        TUpdateScope& operator=(const TUpdateScope&) = delete;

    private:
        TCheckState& FState;
    };

signals:
    void Changed();

private:
    void Notify();

    int FCheckedCount = 0;
    bool FModified = false;
    int FUpdateDepth = 0;
    bool FPending = false;
};
