#pragma once

#include <QString>

#include <exception>

// An error with the number, source and description that the standard error
// report shows. Object errors carry their number above the object-error base.
class ZuvoError : public std::exception
{
public:
    static constexpr qint32 ObjectErrorBase = static_cast<qint32>(0x80040000u);

    ZuvoError(qint32 number, QString source, QString description);

    qint32 number() const { return m_number; }
    const QString& source() const { return m_source; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    qint32 m_number;
    QString m_source;
    QString m_description;
    QByteArray m_what;
};
