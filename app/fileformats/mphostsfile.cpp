#include "fileformats/mphostsfile.h"

#include "core/hostregistry.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/zuvoerror.h"
#include "fileformats/hosttextline.h"
#include "lang/textencoding.h"

namespace {

// read skips all of these, as each is empty or starts with '#'. The last two literals have no
// comma between them and form one line.
const char* const HeaderLines[] = {
    "# This file is created by the Quorvel utility.  It contains the",
    "# mappings of IP address to sHostName and to physical address.",
    "# Each mapping should be kept on an individual line.  Items on a",
    "# line must be separated from each other by a space or tab.",
    "",
    "# Comments (such as these) may be inserted on individual lines",
    "# or following the physical address denoted by a '#' symbol.",
    "",
    "# Internet Address\tsHostName\tPhysical Address\tbIsDynamicHost\tbWakeOnAlarm\tDaysToWake\tUnused\t"
    "SubnetAddr.\tSubnetMask\tsComment",
};

constexpr QByteArrayView LineEnd = "\r\n";

} // namespace

namespace MpHostsFile {

bool isText(QByteArrayView bytes)
{
    return !bytes.contains('\0');
}

qsizetype firstOverlongLine(QByteArrayView bytes)
{
    qsizetype line = 1;
    qsizetype start = 0;
    for (qsizetype at = 0; at <= bytes.size(); ++at) {
        if (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n')
            continue;
        if (at - start > MaxLineBytes)
            return line;
        // CR LF ends one line.
        if (at + 1 < bytes.size() && bytes[at] == '\r' && bytes[at + 1] == '\n')
            ++at;
        ++line;
        start = at + 1;
    }
    return 0;
}

void read(Services& services, HostRegistry& registry, QByteArrayView bytes, int& step,
          const QString& fileName)
{
    step = 2;
    const QString text = decodeUtf8OrWindows1252(bytes);
    // Text made of comments alone passes this check and simply adds no host.
    if (text.isEmpty())
        throw ZuvoError(62, QStringLiteral("Quorvel"), QStringLiteral("Input past end of file"));
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    qsizetype lineNumber = 0;
    while (p < end) {
        ++lineNumber;
        const QChar* lineEnd = p;
        while (lineEnd < end && *lineEnd != QLatin1Char('\r') && *lineEnd != QLatin1Char('\n'))
            ++lineEnd;
        const QStringView line(p, lineEnd - p);
        p = lineEnd;
        // CR and LF are each optional, in this order, so CR LF ends one line. LF CR would count as
        // two line ends, with an empty line between them.
        if (p < end && *p == QLatin1Char('\r'))
            ++p;
        if (p < end && *p == QLatin1Char('\n'))
            ++p;
        step = 3;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QString problem;
        // The host is added even when problem is set. In the warning the last arg call takes both
        // texts together, so a %4 inside a host name is not filled in.
        HostRecord host = parseHostTextLine(line, &problem);
        // Fields that could not be read were replaced; the user should learn which line it was.
        if (!problem.isEmpty())
            services.log.warning(QStringLiteral("%1 line %2: host \"%3\" was read with replaced values (%4)")
                                     .arg(fileName.isEmpty() ? QStringLiteral("MP hosts file") : fileName)
                                     .arg(lineNumber)
                                     .arg(line.toString().section(QLatin1Char('\t'), 1, 1), problem));
        registry.addHost(host, true);
    }
}

QByteArray write(Services& services, const HostTable& hosts)
{
    QByteArray bytes;
    // Host lines are about 150 bytes; one allocation for the common case.
    bytes.reserve(1024 + hosts.size() * 192);
    for (const char* line : HeaderLines) {
        bytes.append(line);
        bytes.append(LineEnd);
    }
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        const QString line = serializeHost(services, hosts, qint32(i));
        if (!line.isEmpty()) {
            bytes.append(line.toUtf8());
            bytes.append(LineEnd);
        }
    }
    return bytes;
}

} // namespace MpHostsFile
