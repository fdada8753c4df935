#pragma once

#include <QString>
#include <QStringList>

class TChannelManager;
class TDVBVChannel;

// Whether a check-by-category pass for this root and these categories acts on a channel: its own
// root equals the chosen one exactly, letter case included (the tree may show it under a root
// spelled otherwise), and its category is one of the chosen ones, letter case ignored.
bool InCategoryPass(const TDVBVChannel& channel, const QString& root, const QStringList& categories);

// Ticks (check) or unticks the channels of a pass, in tree order, as one change of the marks.
void ApplyCategoryPass(TChannelManager& manager, bool check, const QString& root, const QStringList& categories);
