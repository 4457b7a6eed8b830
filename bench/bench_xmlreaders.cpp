// Which XML reader loads a 50,000-host file best: the one zuvo uses, pugixml,
// expat and QXmlStreamReader. Each one reads the file from disk, turns every
// Host into a record with the same conversions and adds it through the
// registry, as a load does. Besides the time, each reports the peak memory of
// one load ("peak_MiB": resident memory above what the process held before),
// measured in a child process so that earlier runs cannot hide it.
#include "core/hostregistry.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "fileformats/filecontents.h"
#include "fileformats/hostsfilevalues.h"
#include "fileformats/xmlhostsfile.h"
#include "lang/language.h"
#include "silentprompts.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>
#include <expat.h>
#include <malloc.h>
#include <pugixml.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <functional>
#include <string>

using namespace HostsFileValues;

namespace {
constexpr int hostCount = 50000;

// The file, written once by the program's own writer.
QString hostsFilePath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("hosts.xml"));
        Language lang;
        LogWriter log{lang};
        SilentPrompts prompts;
        Services services{log, lang, prompts};
        HostInventory inventory;
        HostRegistry registry{inventory, services};
        for (int i = 0; i < hostCount; ++i) {
            HostRecord h;
            h.macAddress = QStringLiteral("00:1a:2b:%1:%2:%3")
                               .arg((i >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                               .arg((i >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                               .arg(i & 0xFF, 2, 16, QLatin1Char('0'));
            h.ipAddress = QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 0xFF).arg((i & 0xFF) | 1);
            h.hostName = QStringLiteral("workstation-%1").arg(i);
            h.comment = QStringLiteral("Floor %1, room %2").arg(i % 7).arg(i % 300);
            h.groups = QStringLiteral("Office,Floor%1").arg(i % 7);
            h.wakeOnAlarm = i % 3 == 0;
            h.timer[1 + i % 7] = WakeDay{7, 30, 0, true};
            registry.addHost(h, true);
        }
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) ||
            !XmlHostsFile::write(out, inventory.hostTable, inventory.groupTable, QString()))
            qFatal("cannot write the benchmark's hosts file");
        return file;
    }();
    return path;
}

// The fields of a Host, for the readers that hand out names as text.
enum Field
{
    HostName,
    IPAddress,
    MACAddress,
    SubnetAddress,
    SubnetMask,
    IsDynamicHost,
    WakeOnAlarm,
    Comment,
    Groups,
    ConnectionType,
    IconFile,
    GridPositionX,
    GridPositionY,
    NotifyOnStateChanges,
    WakeHour,
    WakeMinute,
    WakeSecond,
    WakeEnabled,
    FieldCount,
    Other = FieldCount
};
constexpr std::array<const char*, FieldCount> FieldNames = {"HostName",      "IPAddress",
                                                            "MACAddress",    "SubnetAddress",
                                                            "SubnetMask",    "IsDynamicHost",
                                                            "WakeOnAlarm",   "Comment",
                                                            "Groups",        "ConnectionType",
                                                            "IconFile",      "GridPositionX",
                                                            "GridPositionY", "NotifyOnStateChanges",
                                                            "WakeHour",      "WakeMinute",
                                                            "WakeSecond",    "WakeEnabled"};

template <typename View> bool sameName(View name, const char* wanted)
{
    if constexpr (std::is_same_v<View, QStringView>)
        return name == QLatin1StringView(wanted);
    else
        return name == QByteArrayView(wanted);
}

template <typename View> Field fieldOf(View name)
{
    for (int i = 0; i < FieldCount; ++i) {
        if (sameName(name, FieldNames[i]))
            return Field(i);
    }
    return Other;
}

// 1 to 7 for "Day_1" … "Day_7", 0 otherwise.
int dayOf(QStringView name)
{
    if (name.size() != 5 || !name.startsWith(QLatin1StringView("Day_")))
        return 0;
    const int d = name[4].unicode() - '0';
    return d >= 1 && d <= 7 ? d : 0;
}
int dayOf(QByteArrayView name)
{
    if (name.size() != 5 || !name.startsWith("Day_"))
        return 0;
    const int d = name[4] - '0';
    return d >= 1 && d <= 7 ? d : 0;
}

QString toText(QByteArrayView text)
{
    return QString::fromUtf8(text);
}
QString toText(QStringView text)
{
    return text.toString();
}

// The conversions of a load, shared by every reader here.
template <typename View> void assign(HostRecord& h, int day, Field field, View text)
{
    switch (field) {
    case HostName:
        h.hostName = toText(text);
        break;
    case IPAddress:
        h.ipAddress = toText(text);
        break;
    case MACAddress:
        h.macAddress = toText(text);
        break;
    case SubnetAddress:
        h.subnetAddress = toText(text);
        break;
    case SubnetMask:
        h.subnetMask = toText(text);
        break;
    case IsDynamicHost:
        h.isDynamicHost = leadingValue(text) != 0;
        break;
    case WakeOnAlarm:
        h.wakeOnAlarm = leadingValue(text) != 0;
        break;
    case Comment:
        h.comment = toText(text);
        break;
    case Groups:
        h.groups = toText(text);
        break;
    case ConnectionType:
        roundToInteger(leadingValue(text), h.connectionType);
        break;
    case IconFile:
        h.iconFile = toText(text);
        break;
    case GridPositionX:
        roundToInteger(leadingValue(text), h.gridPositionX);
        break;
    case GridPositionY:
        roundToInteger(leadingValue(text), h.gridPositionY);
        break;
    case NotifyOnStateChanges:
        h.notifyOnStateChanges = leadingValue(text) != 0;
        break;
    case WakeHour:
        toInteger(text, h.timer[day].wakeHour);
        break;
    case WakeMinute:
        toInteger(text, h.timer[day].wakeMinute);
        break;
    case WakeSecond:
        toInteger(text, h.timer[day].wakeSecond);
        break;
    case WakeEnabled:
        toBoolean(text, h.timer[day].wakeEnabled);
        break;
    case Other:
        break;
    }
}

// Builds records from start tags, texts and end tags, for the streaming readers.
template <typename View> class HostCollector
{
public:
    explicit HostCollector(HostRegistry& registry) : m_registry(registry) {}

    void start(View name)
    {
        ++m_depth;
        if (m_depth == 3) {
            m_inHost = sameName(name, "Host");
            m_host = HostRecord{};
        } else if (m_inHost && m_depth == 5) {
            m_day = dayOf(name);
        }
        m_field = Other;
        if (m_inHost && (m_depth == 4 || (m_depth == 6 && m_day > 0))) {
            m_field = fieldOf(name);
            if ((m_depth == 4) == (m_field >= WakeHour))
                m_field = Other;
        }
        m_text.clear();
    }
    template <typename Text> void characters(Text text)
    {
        if (m_field != Other)
            m_text.append(text);
    }
    void end()
    {
        if (m_field != Other) {
            if constexpr (std::is_same_v<View, QStringView>)
                assign(m_host, m_day, m_field, QStringView(m_text));
            else
                assign(m_host, m_day, m_field, QByteArrayView(m_text.data(), qsizetype(m_text.size())));
            m_field = Other;
        }
        if (m_depth == 3 && m_inHost) {
            m_registry.addHost(m_host, true);
            m_inHost = false;
        }
        --m_depth;
    }

private:
    HostRegistry& m_registry;
    HostRecord m_host;
    std::conditional_t<std::is_same_v<View, QStringView>, QString, std::string> m_text;
    int m_depth = 0;
    int m_day = 0;
    bool m_inHost = false;
    Field m_field = Other;
};

bool readOurs(const QString& path, HostRegistry& registry)
{
    FileContents contents;
    QString error;
    return contents.read(path, qint64(1) << 30, error) &&
           XmlHostsFile::read(contents.bytes(), registry, false);
}

bool readPugixml(const QString& path, HostRegistry& registry)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    pugi::xml_document document;
    if (!document.load_buffer_inplace(bytes.data(), size_t(bytes.size())))
        return false;
    for (const pugi::xml_node node : document.child("Dornquill").child("Hosts").children("Host")) {
        HostRecord h;
        for (const pugi::xml_node field : node.children()) {
            const QByteArrayView name(field.name());
            if (name == "Timer") {
                for (const pugi::xml_node day : field.children()) {
                    const int d = dayOf(QByteArrayView(day.name()));
                    if (d == 0)
                        continue;
                    for (const pugi::xml_node value : day.children()) {
                        const Field f = fieldOf(QByteArrayView(value.name()));
                        if (f >= WakeHour && f != Other)
                            assign(h, d, f, QByteArrayView(value.child_value()));
                    }
                }
            } else if (const Field f = fieldOf(name); f < WakeHour) {
                assign(h, 0, f, QByteArrayView(field.child_value()));
            }
        }
        registry.addHost(h, true);
    }
    return true;
}

bool readExpat(const QString& path, HostRegistry& registry)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    HostCollector<QByteArrayView> collector(registry);
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &collector);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char**) {
            static_cast<HostCollector<QByteArrayView>*>(data)->start(QByteArrayView(name));
        },
        [](void* data, const XML_Char*) { static_cast<HostCollector<QByteArrayView>*>(data)->end(); });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        static_cast<HostCollector<QByteArrayView>*>(data)->characters(std::string_view(text, size_t(length)));
    });
    bool ok = true;
    for (;;) {
        constexpr int Chunk = 1 << 16;
        void* buffer = XML_GetBuffer(parser, Chunk);
        const qint64 got = file.read(static_cast<char*>(buffer), Chunk);
        if (got < 0 || XML_ParseBuffer(parser, int(got), got == 0) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
    }
    XML_ParserFree(parser);
    return ok;
}

bool readQtStream(const QString& path, HostRegistry& registry)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader reader(&file);
    HostCollector<QStringView> collector(registry);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            collector.start(reader.name());
            break;
        case QXmlStreamReader::Characters:
            collector.characters(reader.text());
            break;
        case QXmlStreamReader::EndElement:
            collector.end();
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}

using Reader = bool (*)(const QString&, HostRegistry&);

struct Load
{
    Language lang;
    LogWriter log{lang};
    SilentPrompts prompts;
    Services services{log, lang, prompts};
    HostInventory inventory;
    HostRegistry registry{inventory, services};

    bool run(Reader reader, const QString& path)
    {
        registry.clearHostList();
        registry.clearGroupList();
        return reader(path, registry) && inventory.hostCount == hostCount;
    }
};

qint64 statusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            qint64 value = 0;
            status >> value;
            return value;
        }
    }
    return -1;
}

// Peak resident memory of one load in a child process, above the child's memory at its start; -1 on failure.
double peakMiB(Reader reader, const QString& path)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        Load load;
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5"; // resets the high-water mark to the current size
        const qint64 before = statusKiB("VmRSS:");
        qint64 grown = -1;
        if (load.run(reader, path))
            grown = statusKiB("VmHWM:") - before;
        [[maybe_unused]] const auto written = write(pipeEnds[1], &grown, sizeof grown);
        _exit(0);
    }
    close(pipeEnds[1]);
    qint64 grown = -1;
    if (child < 0 || read(pipeEnds[0], &grown, sizeof grown) != sizeof grown)
        grown = -1;
    close(pipeEnds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return grown < 0 ? -1 : double(grown) / 1024.0;
}

void ReadHosts(benchmark::State& state, Reader reader)
{
    const QString path = hostsFilePath();
    const double peak = peakMiB(reader, path);
    Load load;
    // One untimed load first, so that the timed ones reuse the heap as a running program does.
    if (!load.run(reader, path))
        state.SkipWithError("load failed");
    for (auto _ : state) {
        if (!load.run(reader, path))
            state.SkipWithError("load failed");
    }
    state.counters["peak_MiB"] = peak;
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / (1 << 20);
    state.SetItemsProcessed(state.iterations() * hostCount);
}

BENCHMARK_CAPTURE(ReadHosts, ours, readOurs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadHosts, pugixml, readPugixml)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadHosts, expat, readExpat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadHosts, qxmlstreamreader, readQtStream)->Unit(benchmark::kMillisecond);
} // namespace
