#pragma once

#include <QByteArray>

// Tells a service manager that started the program (systemd's Type=notify, through $NOTIFY_SOCKET)
// how far it is: "READY=1" once the hosts file is loaded and the port is open, "STOPPING=1" at the
// end. Nothing happens when no manager asked for it, or on a platform without one.
void notifyServiceManager(const QByteArray& state);
