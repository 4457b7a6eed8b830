#pragma once

#include <QString>
#include <QVariant>
#include <QtPlugin>

// The program's side of the framework: what it answers when the framework
// reports or asks something.
class IApplication
{
public:
    virtual ~IApplication() = default;

    virtual bool fAddPluginMenu(qint32 lCommandId, const QString& sCaption) = 0;
    virtual bool fRemovePluginMenu(qint32 lCommandId) = 0;
    virtual QVariant fCommandAdded(const QString& sCommandName, qint32 lCommandId, qint32 lPlnId) = 0;
    virtual QVariant fCommandRemoved(const QString& sCommandName, qint32 lCommandId, qint32 lPlnId) = 0;
    virtual QVariant fPluginLoaded(const QString& sPluginName, qint32 lPlnId) = 0;
    virtual QVariant fPluginUnloaded(const QString& sPluginName, qint32 lPlnId) = 0;
    virtual bool fExecuteCommand(qint32 lCommand, const QVariant& vParams, QVariant& vResult) = 0;
    virtual bool fQuerryCommand(const QString& sCommand) = 0;
    virtual QString fQuerryVersion(bool bExtended) = 0;
    virtual bool fGetPluginDirectory(QString& sDirectory) = 0;
    virtual bool fGetAppDirectory(QString& sDirectory) = 0;
};

#define IApplication_iid "org.tessvan.Quorvel.IApplication/1.0"
Q_DECLARE_INTERFACE(IApplication, IApplication_iid)
