#pragma once

#include <QString>

class HistoryStore;
struct Services;

// File › Export history: the history of `host` (empty: of every host) as CSV into a file the user
// chooses; false when cancelled or the file could not be written (said to the user).
bool exportHistory(Services& services, const HistoryStore& store, const QString& host);

// The proposed file name: "history-HOST.csv" or "history.csv", in the user's documents.
QString proposedExportName(const QString& host);
