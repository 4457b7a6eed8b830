#pragma once

#include <QString>
#include <QVariantMap>
#include <QtPlugin>

class IFramework;

// The windows of a plug-in, in a Qt plug-in of their own beside it (its metadata names the
// plug-in's ProgID under "DialogsFor"). Only a program that can show windows loads it, so zuvod
// and a server without Qt Widgets run the plug-in's commands with the plug-in alone; what would
// need a window then takes its safe answer.
class IPluginDialogs
{
public:
    virtual ~IPluginDialogs() = default;

    // The plug-in's options dialog, run to its end; true when the options changed.
    virtual bool showOptions(IFramework& framework) = 0;
    // A question a command asks on its way (the WMI plug-in's credentials for one host), by name,
    // with what it shows; the answers by name, empty when the user cancelled or the question is
    // not the part's.
    virtual QVariantMap ask(const QString& question, const QVariantMap& details) = 0;
};

#define IPluginDialogs_iid "org.tessvan.Quorvel.IPluginDialogs/1.0"
Q_DECLARE_INTERFACE(IPluginDialogs, IPluginDialogs_iid)
