#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

class TDVBVChannel;

// What a pass over every channel of the tree does (the main window's ChangeAllChecking).
enum TCheckMode { tmUnCheckAll, tmCheckAll, tmToggleAll, tmFileOpened, tmCheckCategories, tmUncheckCategories };

// One pass and what it needs besides its mode: the ids of an opened grab file, or the root and the
// categories ticked in the check-by-category window.
struct TCheckPass {
    TCheckMode Mode = tmCheckAll;
    QSet<std::int64_t> OpenedChannels;
    QString Root;
    QStringList TickedCategories;
};

enum class TMarkAction { None, Check, Uncheck, Toggle };
// What the pass does to one channel. The root must match exactly, letter case included, while the
// category matches in any case: the tree files "Sat" and "SAT" under one root, a pass does not.
TMarkAction MarkAction(const TCheckPass& pass, const TDVBVChannel& channel);
