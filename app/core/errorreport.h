#pragma once

#include <QString>

#include <exception>

struct Services;

// The standard error report: the translated template filled with number,
// marker and detail, shown as a modal error message through the prompts seam.
void showErrorReport(Services& services, qint32 number, const QString& marker, const QString& description,
                     const QString& source);

// Reports the exception currently being handled (call from a catch block).
void showErrorReport(Services& services, const QString& marker, std::exception_ptr error);

// Number, description and source of any exception, as the report shows them.
struct ErrorDetails
{
    qint32 number;
    QString description;
    QString source;
};
ErrorDetails describeError(std::exception_ptr error);
