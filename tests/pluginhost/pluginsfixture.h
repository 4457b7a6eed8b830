#pragma once

#include "pluginhost/api/secretstore.h"
#include "pluginhost/pluginframework.h"
#include "pluginhost/pluginhost.h"
#include "support/testservices.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

// A secret store in memory, for tests that are not about the store itself.
class MemorySecretStore : public SecretStore
{
public:
    QHash<QString, QString> secrets;
    bool available = true;

    Result readSecret(const QString& key) override
    {
        if (!available)
            return {Status::Unavailable, {}, QStringLiteral("no store")};
        if (!secrets.contains(key))
            return {Status::NotFound, {}, QStringLiteral("not found")};
        return {Status::Ok, secrets.value(key), {}};
    }
    Result writeSecret(const QString& key, const QString& secret) override
    {
        if (!available)
            return {Status::Unavailable, {}, QStringLiteral("no store")};
        secrets.insert(key, secret);
        return {Status::Ok, {}, {}};
    }
    Result deleteSecret(const QString& key) override
    {
        secrets.remove(key);
        return {Status::Ok, {}, {}};
    }
};

// A temporary PlugIns folder and a plug-in host over a real framework that loads it.
struct PluginsFixture
{
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/PlugIns");
    TestServices test;
    MemorySecretStore secrets;
    QStringList folders{folder};
    PluginHost host{test.services, [this]() -> std::unique_ptr<IFrameworkControl> {
                        return std::make_unique<PluginFramework>(test.log, secrets, folders);
                    }};

    // Only the owner may change a folder or file that code is loaded from, whatever the umask.
    static constexpr QFileDevice::Permissions OwnerWritable =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

    PluginsFixture()
    {
        test.log.setLogLevel(-1);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, OwnerWritable);
    }

    // Copies a built plug-in (or any file) into the folder, under its own name or `name`.
    bool add(const QString& path, const QString& name = {}, const QString& into = {})
    {
        const QString target = (into.isEmpty() ? folder : into) + QLatin1Char('/') +
                               (name.isEmpty() ? QFileInfo(path).fileName() : name);
        return QFile::copy(path, target) && QFile::setPermissions(target, OwnerWritable);
    }
    bool addText(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder + QLatin1Char('/') + name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
               file.setPermissions(OwnerWritable);
    }
    bool loggedContaining(const QString& part) const
    {
        QMutexLocker lock(&test.linesMutex);
        for (const QString& line : test.lines) {
            if (line.contains(part))
                return true;
        }
        return false;
    }
};
