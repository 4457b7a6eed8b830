/*
 * Converts a host record to one line of tab-separated columns and back. Writing replaces
 * characters that would split the line, so the column positions hold whatever a field contains.
 * Reading is lenient: a missing or malformed column leaves its field at the record's initial
 * value, and the last problem found is handed back beside the host. serializeHost and
 * deserializeHost wrap the two directions with logging, and serializeHost also reports errors.
 */
#include "fileformats/hosttextline.h"

#include "core/errorreport.h"
#include "core/formattext.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/zuvoerror.h"
#include "fileformats/hostsfilevalues.h"

#include <array>

using namespace HostsFileValues;

namespace {

constexpr qsizetype ColumnCount = 16;
const QString MissingColumn = QStringLiteral("Subscript out of range");

QLatin1StringView word(bool value)
{
    return value ? QLatin1StringView("True") : QLatin1StringView("False");
}

// Tabs separate columns and line breaks separate hosts, so neither may occur inside a field; null
// characters are treated the same way.
bool breaksLine(QChar c)
{
    return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.isNull();
}

// Replacement is one for one, so a CR LF inside a comment becomes two blanks. The start is kept as
// an index because append may move the buffer.
void appendField(QString& line, const QString& text)
{
    const qsizetype start = line.size();
    line.append(text);
    QChar* c = line.data() + start;
    for (const QChar* end = line.constData() + line.size(); c < end; ++c) {
        if (breaksLine(*c))
            *c = QLatin1Char(' ');
    }
}

// Writes 28 items, four for each of seven days, such as "True;7;30;0;". The last item also ends in
// a semicolon, and readDays depends on that.
void appendDays(QString& line, const WakeSchedule& timer)
{
    for (int day = 1; day <= 7; ++day) {
        const WakeDay& d = timer[day];
        line += word(d.wakeEnabled) + QLatin1Char(';') + QString::number(d.wakeHour) + QLatin1Char(';') +
                QString::number(d.wakeMinute) + QLatin1Char(';') + QString::number(d.wakeSecond) +
                QLatin1Char(';');
    }
}

// Reads items by their closing semicolon, so text after the last one is ignored. A list that stops
// early leaves the remaining days as they were and is not a problem. A bad item is noted and the
// reading goes on.
void readDays(QStringView text, WakeSchedule& timer, QString& problem)
{
    qsizetype item = 0;
    qsizetype start = 0;
    for (qsizetype end = text.indexOf(QLatin1Char(';')); end >= 0;
         start = end + 1, end = text.indexOf(QLatin1Char(';'), start), ++item) {
        // Item 5 belongs to day 2 (5 / 4 + 1) and is its hour (5 % 4 = 1). Item 28 would be day 8
        // and ends the reading.
        const int day = int(item / 4) + 1;
        if (day > 7) {
            problem = MissingColumn;
            return;
        }
        const QStringView value = text.sliced(start, end - start);
        WakeDay& d = timer[day];
        Conversion c;
        switch (item % 4) {
        case 0:
            c = toBoolean(value, d.wakeEnabled);
            break;
        case 1:
            c = toInteger(value, d.wakeHour);
            break;
        case 2:
            c = toInteger(value, d.wakeMinute);
            break;
        default:
            c = toInteger(value, d.wakeSecond);
            break;
        }
        if (c != Conversion::Ok)
            problem = describe(c);
    }
}

// More forgiving than the day items: "3abc" gives 3 and an empty column gives 0, both without a
// problem. A value too large for the field is a problem and leaves the field alone.
template <typename Int> void readLeadingNumber(QStringView text, Int& field, QString& problem)
{
    const Conversion c = roundToInteger(leadingValue(text), field);
    if (c != Conversion::Ok)
        problem = describe(c);
}

void readBoolean(QStringView text, bool& field, QString& problem)
{
    const Conversion c = toBoolean(text, field);
    if (c != Conversion::Ok)
        problem = describe(c);
}

} // namespace

// The order of the columns has to match the numbers used in parseHostTextLine. A host without a
// MAC address gives an empty text instead of a line.
QString hostTextLine(const HostRecord& host)
{
    if (host.macAddress.isEmpty())
        return {};
    const QChar tab = QLatin1Char('\t');
    QString line;
    line.reserve(160 + host.hostName.size() + host.comment.size() + host.groups.size() +
                 host.iconFile.size());
    appendField(line, host.ipAddress);
    line += tab;
    appendField(line, host.hostName);
    line += tab;
    appendField(line, host.macAddress);
    line += tab + word(host.isDynamicHost) + tab + word(host.wakeOnAlarm) + tab;
    appendDays(line, host.timer);
    // This "0" fills column 7, which the parser does not use; it keeps the subnet address in
    // column 8.
    line += tab + QLatin1Char('0') + tab;
    appendField(line, host.subnetAddress);
    line += tab;
    appendField(line, host.subnetMask);
    line += tab;
    appendField(line, host.comment);
    line += tab;
    appendField(line, host.groups);
    line += tab + QString::number(host.connectionType) + tab;
    appendField(line, host.iconFile);
    line += tab + QString::number(host.gridPositionX) + tab + QString::number(host.gridPositionY) + tab +
            word(host.notifyOnStateChanges);
    return line;
}

HostRecord parseHostTextLine(QStringView line, QString* problemOut)
{
    std::array<QStringView, ColumnCount> columns;
    qsizetype count = 0;
    // Splits into views of `line` without copying. Text after a sixteenth tab is dropped, and an
    // empty line counts as one empty column.
    for (qsizetype start = 0; count < ColumnCount; ++count) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'), start);
        columns[count] = line.sliced(start, (tab < 0 ? line.size() : tab) - start);
        if (tab < 0) {
            // The break skips the loop's own increment, so the last column is counted here.
            ++count;
            break;
        }
        start = tab + 1;
    }

    HostRecord host;
    // A later problem overwrites an earlier one, so this ends up holding the last.
    QString problem;
    // Column k (from 1) when the line has it; otherwise the field stays as it is.
    const auto column = [&](qsizetype k) -> std::optional<QStringView> {
        if (k > count) {
            problem = MissingColumn;
            return std::nullopt;
        }
        return columns[k - 1];
    };
    if (const auto c = column(1))
        host.ipAddress = c->toString();
    if (const auto c = column(2))
        host.hostName = c->toString();
    if (const auto c = column(3))
        host.macAddress = c->toString();
    if (const auto c = column(4))
        readBoolean(*c, host.isDynamicHost, problem);
    if (const auto c = column(5))
        readBoolean(*c, host.wakeOnAlarm, problem);
    if (const auto c = column(6))
        readDays(*c, host.timer, problem);
    column(7); // unused, but part of a complete line
    if (const auto c = column(8))
        host.subnetAddress = c->toString();
    if (const auto c = column(9))
        host.subnetMask = c->toString();
    if (const auto c = column(10))
        host.comment = c->toString();
    if (const auto c = column(11))
        host.groups = c->toString();
    if (const auto c = column(12))
        readLeadingNumber(*c, host.connectionType, problem);
    if (const auto c = column(13))
        host.iconFile = c->toString();
    if (const auto c = column(14))
        readLeadingNumber(*c, host.gridPositionX, problem);
    if (const auto c = column(15))
        readLeadingNumber(*c, host.gridPositionY, problem);
    if (const auto c = column(16))
        readBoolean(*c, host.notifyOnStateChanges, problem);
    if (problemOut)
        *problemOut = problem;
    return host;
}

// An empty result can mean a host without a MAC address or an error that has already been
// reported; the caller cannot tell which.
QString serializeHost(Services& services, const HostTable& hosts, qint32 hostIndex)
{
    services.log.debug(QStringLiteral("modMain::fSerializeHost() lHostIndex = ") +
                       QString::number(hostIndex));
    try {
        if (hostIndex < 0 || hostIndex >= hosts.size())
            throw ZuvoError(9, QStringLiteral("Quorvel"), MissingColumn);
        return hostTextLine(hosts.at(hostIndex));
    } catch (...) {
        showErrorReport(services, QStringLiteral("SerializeHost()@0"), std::current_exception());
        return {};
    }
}

// Problems go to the debug log alone and the host is returned as far as it was read, so callers
// have to check the fields they need.
HostRecord deserializeHost(Services& services, QStringView text)
{
    services.log.debug(QStringLiteral("modMain::fDeserializeHost() sText = ") + text);
    QString problem;
    HostRecord host = parseHostTextLine(text, &problem);
    if (!problem.isEmpty()) {
        // Sections count from 0, so this is the second column, the host name; a line without one
        // gives an empty name.
        const QString name = text.toString().section(QLatin1Char('\t'), 1, 1);
        services.log.debug(
            fillPlaceholders(QStringLiteral("fDeserializeHost: Host %1 was deserialized with errors! (%2)"),
                             QVariantList{name, problem}));
    }
    return host;
}
