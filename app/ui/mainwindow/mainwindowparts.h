#pragma once

class HostImageList;
struct AppSettings;
struct HostInventory;
struct Services;

// What the main window is given: the services, the tables it shows, the view
// settings it reads and writes, and the host pictures. Not the whole program.
struct MainWindowParts
{
    Services& services;
    HostInventory& inventory;
    AppSettings& settings;
    HostImageList& images;
};
