/*
 * Turns an exception into one translated error message. The overload taking an exception_ptr has
 * describeError extract number, description and source, then passes them to the other overload,
 * which fills the template and shows it.
 */
#include "core/errorreport.h"

#include "core/formattext.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "core/zuvoerror.h"
#include "lang/language.h"

#include <new>

namespace {
// Numbers the report shows for errors that carry none of their own.
constexpr qint32 OutOfMemory = 7;
constexpr qint32 InvalidProcedureCall = 5;
} // namespace

void showErrorReport(Services& services, qint32 number, const QString& marker, const QString& description,
                     const QString& source)
{
    const QString detail = description + QStringLiteral(" @ ") + source;
    const QString templ = services.lang.text(
        TextId::ErrorReport,
        QStringLiteral("The error %1 occured in the function %2.\r\nDetailed information: %3"));
    // The list order fixes the placeholders: number is %1, marker %2 and detail %3. A translated
    // template has to use them in that sense.
    const QString message = fillPlaceholders(templ, QVariantList{number, marker, detail});
    services.prompts.showMessage(UserPrompts::Icon::Critical,
                                 services.lang.text(TextId::ErrorTitle, QStringLiteral("Error")), message);
}

void showErrorReport(Services& services, const QString& marker, std::exception_ptr error)
{
    const ErrorDetails details = describeError(error);
    showErrorReport(services, details.number, marker, details.description, details.source);
}

ErrorDetails describeError(std::exception_ptr error)
{
    // An exception_ptr cannot be inspected directly, so it is rethrown and sorted by type. It must
    // not be null. Handlers are tried from top to bottom: bad_alloc derives from std::exception
    // and would lose its own number if the general handler came first.
    try {
        std::rethrow_exception(error);
    } catch (const ZuvoError& e) {
        return {e.number(), e.description(), e.source()};
    } catch (const std::bad_alloc&) {
        return {OutOfMemory, QStringLiteral("Out of memory"), QStringLiteral("Quorvel")};
    } catch (const std::exception& e) {
        return {InvalidProcedureCall, QString::fromLocal8Bit(e.what()), QStringLiteral("Quorvel")};
    } catch (...) {
        return {InvalidProcedureCall, QStringLiteral("Unknown error"), QStringLiteral("Quorvel")};
    }
}
