#include "ondemand/synwatch.h"

SynWatch::SynWatch(QObject* parent) : QObject(parent) {}

SynWatch::~SynWatch() = default;

bool SynWatch::start(QString* error)
{
    if (error)
        *error = QStringLiteral("proxy mode is not available on Windows");
    return false;
}

void SynWatch::stop() {}

void SynWatch::readSyns() {}
