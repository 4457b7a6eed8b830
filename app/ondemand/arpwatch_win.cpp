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
