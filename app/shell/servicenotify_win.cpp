#include "shell/servicenotify.h"

// Windows services are told their state by the service control manager's own calls; zuvod runs
// there as a console program.
void notifyServiceManager(const QByteArray&) {}
