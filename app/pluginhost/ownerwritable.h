#pragma once

#include <QString>

// Code is loaded only from folders and files that nobody but their owner can change, the owner
// being this user or root: anyone else who can write there could run code in this program. Says
// why `path` (links followed) is not such a place ("writable by its group", "owned by user
// 1001", ...); empty when it is.
QString whyOthersCanChange(const QString& path);
