// A Qt plug-in of another interface, which the framework must skip.
#include <QObject>
#include <QtPlugin>

class OtherInterface : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.example.Other/1.0" FILE "otherinterface.json")
};

#include "otherinterface.moc"
