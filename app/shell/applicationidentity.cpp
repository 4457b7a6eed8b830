/*
 * Sets Qt's process-wide organization, application name and version; ZUVO_VERSION must expand to a
 * string literal.
 */
#include "shell/applicationidentity.h"

#include <QCoreApplication>

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tessvan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZUVO_VERSION));
}
