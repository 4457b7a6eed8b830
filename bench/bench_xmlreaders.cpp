// Which XML reader loads a 50,000-host file best: the one zuvo uses, pugixml
// (as it comes, and with parse_embed_pcdata), expat and QXmlStreamReader. All
// get the same start: the file read whole into the same buffer (FileContents,
// which asks for huge pages), and the same name look-up (one hash look-up per
// element name, as ours looks names up by interned id). Each turns every Host
// into a record with the same conversions and adds it through the registry, as
// a load does. Besides the time, each reports the peak memory of one load
// ("peak_MiB": resident memory above what the process held before), measured
// in a child process so that earlier runs cannot hide it.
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
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

using namespace HostsFileValues;

namespace {
constexpr int HostCount = 50000;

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
        for (int i = 0; i < HostCount; ++i) {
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

// What an element name means to a load: a field, a day of the timer, or the Host and Timer elements.
struct NameMeaning
{
    Field field = Other;
    int day = 0; // 1 to 7 for "Day_1" … "Day_7"
    bool host = false;
    bool timer = false;
};

// Every name a load looks for, found by one hash look-up: the same for every reader, in the
// characters it hands out (UTF-8 bytes, or UTF-16 for Qt).
template <typename Char> class NameTable
{
public:
    using View = std::basic_string_view<Char>;

    NameTable()
    {
        for (int i = 0; i < FieldCount; ++i)
            add(FieldNames[i], {Field(i)});
        for (int d = 1; d <= 7; ++d)
            add(("Day_" + std::to_string(d)).c_str(), {Other, d});
        add("Host", {Other, 0, true});
        add("Timer", {Other, 0, false, true});
    }

    NameMeaning operator()(View name) const
    {
        const auto it = m_meanings.find(name);
        return it == m_meanings.end() ? NameMeaning{} : it->second;
    }

private:
    void add(const char* latin1, NameMeaning meaning)
    {
        std::basic_string<Char>& kept = m_names.emplace_back(latin1, latin1 + std::strlen(latin1));
        m_meanings.emplace(View(kept), meaning);
    }

    std::deque<std::basic_string<Char>> m_names; // the keys view these, which never move
    std::unordered_map<View, NameMeaning> m_meanings;
};

const NameTable<char>& utf8Names()
{
    static const NameTable<char> table;
    return table;
}
const NameTable<char16_t>& utf16Names()
{
    static const NameTable<char16_t> table;
    return table;
}
NameMeaning meaningOf(QByteArrayView name)
{
    return utf8Names()(std::string_view(name.data(), size_t(name.size())));
}
NameMeaning meaningOf(QStringView name)
{
    return utf16Names()(std::u16string_view(name.utf16(), size_t(name.size())));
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
        const NameMeaning meaning = meaningOf(name);
        if (m_depth == 3) {
            m_inHost = meaning.host;
            m_host = HostRecord{};
        } else if (m_inHost && m_depth == 5) {
            m_day = meaning.day;
        }
        m_field = Other;
        if (m_inHost && (m_depth == 4 || (m_depth == 6 && m_day > 0))) {
            m_field = meaning.field;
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

// The file as every reader gets it: read whole into the loader's buffer.
bool readFile(const QString& path, FileContents& contents)
{
    QString error;
    return contents.read(path, qint64(1) << 30, error);
}

bool readOurs(const QString& path, HostRegistry& registry)
{
    FileContents contents;
    return readFile(path, contents) && XmlHostsFile::read(contents.bytes(), registry, false);
}

// pugixml's DOM, parsed in place in the buffer (it is ours and read once).
bool readPugixml(const QString& path, HostRegistry& registry, unsigned options)
{
    FileContents contents;
    if (!readFile(path, contents))
        return false;
    pugi::xml_document document;
    char* bytes = const_cast<char*>(contents.bytes().data());
    if (!document.load_buffer_inplace(bytes, size_t(contents.bytes().size()), options))
        return false;
    for (const pugi::xml_node node : document.child("Dornquill").child("Hosts").children("Host")) {
        HostRecord h;
        for (const pugi::xml_node field : node.children()) {
            const NameMeaning meaning = meaningOf(QByteArrayView(field.name()));
            if (meaning.timer) {
                for (const pugi::xml_node day : field.children()) {
                    const int d = meaningOf(QByteArrayView(day.name())).day;
                    if (d == 0)
                        continue;
                    for (const pugi::xml_node value : day.children()) {
                        const Field f = meaningOf(QByteArrayView(value.name())).field;
                        if (f >= WakeHour && f != Other)
                            assign(h, d, f, QByteArrayView(value.child_value()));
                    }
                }
            } else if (meaning.field < WakeHour) {
                assign(h, 0, meaning.field, QByteArrayView(field.child_value()));
            }
        }
        registry.addHost(h, true);
    }
    return true;
}

bool readPugixmlDefault(const QString& path, HostRegistry& registry)
{
    return readPugixml(path, registry, pugi::parse_default);
}

// The text of an element without children kept in the element itself: one node less per field.
bool readPugixmlEmbedded(const QString& path, HostRegistry& registry)
{
    return readPugixml(path, registry, pugi::parse_default | pugi::parse_embed_pcdata);
}

bool readExpat(const QString& path, HostRegistry& registry)
{
    FileContents contents;
    if (!readFile(path, contents))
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
    // The whole buffer in one call, as the others get it.
    const QByteArrayView bytes = contents.bytes();
    const bool ok = XML_Parse(parser, bytes.data(), int(bytes.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

bool readQtStream(const QString& path, HostRegistry& registry)
{
    FileContents contents;
    if (!readFile(path, contents))
        return false;
    const QByteArray bytes = QByteArray::fromRawData(contents.bytes().data(), contents.bytes().size());
    QXmlStreamReader reader(bytes);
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
        return reader(path, registry) && inventory.hostCount == HostCount;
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
    state.SetItemsProcessed(state.iterations() * HostCount);
}

BENCHMARK_CAPTURE(ReadHosts, ours, readOurs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadHosts, pugixml, readPugixmlDefault)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadHosts, pugixml_embed_pcdata, readPugixmlEmbedded)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadHosts, expat, readExpat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadHosts, qxmlstreamreader, readQtStream)->Unit(benchmark::kMillisecond);
} // namespace
