#pragma once

#include "ui/dialogs/dialogcommands.h"
#include "ui/mainwindow/menuwiring.h"
#include "ui/menus/menucommands.h"

class AppContext;

// The narrow views of the program that the menu commands, the dialogs and the menu wiring are
// given, taken from the one AppContext of the run. Only here do those pieces meet AppContext.
MenuCommands::Context menuCommandsContext(AppContext& app);
DialogCommands::Context dialogCommandsContext(AppContext& app);
MenuWiring::Context menuWiringContext(AppContext& app);
