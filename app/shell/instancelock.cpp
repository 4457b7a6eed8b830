#include "shell/instancelock.h"

#include "core/logwriter.h"
#include "core/services.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

InstanceLock::InstanceLock(Services& services) : m_services(services) {}

InstanceLock::~InstanceLock() = default;

QString InstanceLock::lockFilePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("DornquillToolApp.lock"));
}

bool InstanceLock::registerMutex()
{
    m_services.log.debug(QStringLiteral("modMain::fRegisterMutex()"));
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Only a dead owner makes a lock stale, never its age: an instance may run for weeks.
    m_lock->setStaleLockTime(0);
    const bool locked = m_lock->tryLock(0);
    m_services.log.debug(QStringLiteral("Register Mutex: My mutex: ") + lockFilePath() +
                         QStringLiteral(" (DornquillToolApp)"));
    if (locked)
        return true;
    if (m_lock->error() != QLockFile::LockFailedError) {
        // No other instance was seen; without a writable runtime folder there is just no marker.
        m_services.log.warning(
            QStringLiteral("The single-instance lock %1 cannot be created.").arg(lockFilePath()));
        m_lock.reset();
        return true;
    }
    m_services.log.debug(QStringLiteral("Mutex already registered! (App already open?)"));
    unregisterMutex();
    return false;
}

void InstanceLock::unregisterMutex()
{
    m_services.log.debug(QStringLiteral("modMain::fUnregisterMutex()"));
    // Destroying a QLockFile that holds the lock removes it; one that does not leaves the other's lock.
    m_lock.reset();
    m_services.log.debug(QStringLiteral("modMain::fUnregisterMutex() - Finished"));
}
