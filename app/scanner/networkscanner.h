#pragma once

#include "scanner/localinterface.h"
#include "scanner/networksweep.h"
#include "scanner/scanresultline.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class HostsFile;
struct HostInventory;
struct Services;

// What the scanner window does, without widgets: the address boxes' start
// values, the scan with its button texts, the result lines, editing and
// removing them, and Save File. The window shows what this class says and
// forwards the user's clicks.
class NetworkScanner : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        // Wait for a running probe pass and stop the status timer, remembering whether it ran ...
        std::function<void()> pauseStatusCycle;
        // ... and start it again if it did.
        std::function<void()> resumeStatusCycle;
        // A hosts file was written: the hosts-file selection lists its folder again.
        std::function<void()> hostsFilesChanged;
    };

    NetworkScanner(Services& services, HostsFile& hostsFile, HostInventory& inventory,
                   QObject* parent = nullptr);
    // A window closed in the middle of a scan still gives the status cycle back.
    ~NetworkScanner() override;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The folder Save File writes to (the per-user hosts folder).
    void setHostsFolder(const QString& folder) { m_hostsFolder = folder; }
    NetworkSweep& sweep() { return m_sweep; }

    // Window load: finds the network card (logging "No NIC found!" without one)
    // and fills the address boxes from its address.
    void load(const LocalInterface& card);
    void load() { load(findLocalInterface()); }
    QStringList addressBoxes() const { return m_boxes; }

    void startScan(const QStringList& boxes, const QString& port);
    bool isScanning() const { return m_scanning; }
    QString startButtonText() const { return m_startText; }
    bool saveEnabled() const { return m_saveEnabled; }

    const QStringList& lines() const { return m_lines; }
    void removeLine(int row);
    void removeAll();
    // Offers the line (without "Found: ") in an input box; a non-empty answer
    // replaces it at the end of the list.
    void editLine(int row);
    // True when a file was written and the window can go.
    bool saveFile();

signals:
    void linesChanged();
    // Button texts or enabled states changed.
    void controlsChanged();

private:
    void addLine(const QString& line, const std::optional<ScanLine>& host = std::nullopt);
    void onHostFound(const FoundHost& host);
    void onProgress(int percent);
    void endScan(bool finished);
    void setStartText(const QString& text);

    Services& m_services;
    HostsFile& m_hostsFile;
    HostInventory& m_inventory;
    Hooks m_hooks;
    NetworkSweep m_sweep;
    QString m_hostsFolder;
    QStringList m_boxes;
    QString m_networkPrefix;
    QStringList m_lines;
    QList<std::optional<ScanLine>> m_hostOfLine; // beside m_lines: the found host, none once edited
    QString m_startText;
    bool m_scanning = false;
    bool m_saveEnabled = false;
};
