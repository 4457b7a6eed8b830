#pragma once

#include <QString>

#include <memory>

class QLockFile;
struct Services;

// The single-instance marker "DornquillToolApp": a lock file in the user's
// runtime folder, held until exit. A lock left by a process that died is
// taken over.
class InstanceLock
{
public:
    explicit InstanceLock(Services& services);
    ~InstanceLock();

    // False when another running instance holds the marker.
    bool registerMutex();
    void unregisterMutex();
    bool held() const { return m_lock != nullptr; }

    static QString lockFilePath();

private:
    Services& m_services;
    std::unique_ptr<QLockFile> m_lock;
};
