/*
 * Stores an error's fields along with the UTF-8 bytes that what() points to.
 */
#include "core/zuvoerror.h"

// m_what is built from the member, as the parameter has been moved from by then; m_description
// must stay declared before it.
ZuvoError::ZuvoError(qint32 number, QString source, QString description)
    : m_number(number), m_source(std::move(source)), m_description(std::move(description)),
      m_what(m_description.toUtf8())
{}
