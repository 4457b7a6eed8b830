#include "ondemand/arpwatch.h"

ArpWatch::ArpWatch(QObject* parent) : QObject(parent) {}

ArpWatch::~ArpWatch() = default;

bool ArpWatch::start(QString* error)
{
    if (error)
        *error = QStringLiteral("wake on demand is not available on Windows (it cannot watch ARP requests)");
    return false;
}

void ArpWatch::stop() {}

void ArpWatch::readRequests() {}

bool ArpWatch::send(int, const QByteArray&)
{
    return false;
}

QByteArray ArpWatch::interfaceMac(int)
{
    return {};
}

quint32 ArpWatch::interfaceAddress(int)
{
    return 0;
}
