#pragma once

class AppContext;
class MainWindow;

// Connects the main window with the rest of the program: the list seam of the
// registry, the wake view, the loaders' hooks, the status monitor's signals
// and the keys that wake. The window itself never sees the AppContext.
void wireMainWindow(AppContext& app, MainWindow& window);
