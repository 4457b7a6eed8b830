#pragma once

#include <QList>
#include <QObject>
#include <QString>

struct HostInventory;

// Tells which hosts changed state since the last look: the event stream's
// source. check() after every probe pass, display pass, wake or shutdown.
class StateWatch : public QObject
{
    Q_OBJECT
public:
    explicit StateWatch(const HostInventory& inventory, QObject* parent = nullptr);

    void check();

signals:
    void stateChanged(const QString& name, const QString& state);

private:
    struct Seen
    {
        QString name;
        qint32 state;
    };
    const HostInventory& m_inventory;
    QList<Seen> m_seen;
};
