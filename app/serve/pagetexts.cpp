#include "serve/pagetexts.h"

#include "lang/language.h"
#include "lang/languagefiles.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>

namespace {
// Ties a language code to its file. Only languages listed here can be chosen by a browser's
// header; another file is reached through the program's own setting.
struct LanguageFile
{
    QLatin1StringView code; // ISO 639-1, as browsers send it
    QLatin1StringView file;
};
const std::array<LanguageFile, 2> LanguageFiles{{
    {QLatin1StringView("en"), QLatin1StringView("English.lng")},
    {QLatin1StringView("de"), QLatin1StringView("German.lng")},
}};
const QLatin1StringView DefaultFile("English.lng");

struct PageText
{
    const char* key; // as app.js asks for it
    TextId id;
    const char* english;
};
// clang-format off
const PageText Texts[] = {
    {"wake", TextId::WebPageWake, "Wake"},
    {"wakeHost", TextId::WebPageWakeHost, "Wake %1"},
    {"wakeGroup", TextId::WebPageWakeGroup, "Wake group"},
    {"search", TextId::WebPageSearch, "Search hosts"},
    {"group", TextId::WebPageGroup, "Group"},
    {"allHosts", TextId::WebPageAllHosts, "All hosts"},
    {"token", TextId::WebPageToken, "Token"},
    {"accessToken", TextId::WebPageAccessToken, "Access token"},
    {"use", TextId::WebPageUse, "Use"},
    {"tokenHint", TextId::WebPageTokenHint, "Make one on the computer that runs Quorvel (zuvo --add-token phone, "
                                            "or Pair a phone in the Options). It stays in this browser only."},
    {"live", TextId::WebPageLive, "live"},
    {"notLive", TextId::WebPageNotLive, "offline"},
    {"liveOn", TextId::WebPageLiveOn, "Live states: on"},
    {"liveOff", TextId::WebPageLiveOff, "Live states: off"},
    {"pasteToken", TextId::WebPagePasteToken, "Paste an access token to see the hosts."},
    {"tokenRefused", TextId::WebPageTokenRefused, "The token was not accepted. Paste a token made with zuvo --add-token."},
    {"readOnly", TextId::WebPageReadOnly, "This token may only read; waking needs a full token."},
    {"tooManyAttempts", TextId::WebPageTooManyAttempts, "Too many failed attempts from here; try again in a minute."},
    {"serverAnswered", TextId::WebPageServerAnswered, "The server answered %1."},
    {"noMatch", TextId::WebPageNoMatch, "No host matches."},
    {"noHosts", TextId::WebPageNoHosts, "The hosts file has no hosts."},
    {"wakeSent", TextId::WebPageWakeSent, "Wake sent to %1."},
    {"nobodyToWake", TextId::WebPageNobodyToWake, "Nobody to wake in %1."},
    {"unreachable", TextId::WebPageUnreachable, "The server cannot be reached."},
    {"polling", TextId::WebPagePolling, "Live states are not available now; the list is reloaded every 10 seconds."},
    {"online", TextId::WebPageOnline, "Online"},
    {"offline", TextId::WebPageOffline, "Offline"},
    {"asleepOnDemand", TextId::StateAsleepOnDemand, "Asleep (wakes on demand)"},
    {"starting", TextId::WebPageStarting, "Starting"},
    {"shuttingDown", TextId::WebPageShuttingDown, "Shutting down"},
    {"unknown", TextId::WebPageUnknown, "Unknown"},
    {"stateFilter", TextId::WebPageStateFilter, "State"},
    {"allStates", TextId::WebPageAllStates, "All states"},
    {"sort", TextId::WebPageSort, "Sort"},
    {"sortFile", TextId::WebPageSortFile, "File order"},
    {"sortName", TextId::WebPageSortName, "Sort by name"},
    {"sortState", TextId::WebPageSortState, "Sort by state"},
    {"sortLastSeen", TextId::WebPageSortLastSeen, "Sort by last seen"},
};
// clang-format on

QLatin1StringView codeOf(const QString& file)
{
    for (const LanguageFile& language : LanguageFiles) {
        if (file.compare(language.file, Qt::CaseInsensitive) == 0)
            return language.code;
    }
    // A file outside the table, chosen through the program's setting, has no known code; the
    // document then carries an empty lang.
    return {};
}

// The primary subtags of Accept-Language, most wanted first ("de-AT;q=0.9" gives "de").
QStringList wantedLanguages(const QByteArray& header)
{
    struct Wanted
    {
        QString code;
        double weight;
    };
    QList<Wanted> wanted;
    for (const QByteArray& item : header.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        // Only the part before the first hyphen counts, in lower case because chooseFile()
        // compares it exactly with the table's codes: " en-GB" becomes "en".
        const QString code =
            QString::fromLatin1(parts.first().trimmed()).section(QLatin1Char('-'), 0, 0).toLower();
        // An item without q counts as 1, the highest preference. A q that is no number reads as 0,
        // which drops the item below.
        double weight = 1;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts[i].trimmed();
            if (parameter.startsWith("q="))
                weight = parameter.mid(2).toDouble();
        }
        // A weight of 0 means the language is not wanted, and * names no language that could be
        // looked up. An empty header gives one empty item, so the result is an empty list.
        if (!code.isEmpty() && code != u"*" && weight > 0)
            wanted.append({code, weight});
    }
    // Stable, so that languages of equal weight keep the order of the header: "en;q=0.5,de,fr"
    // gives de, fr, en.
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const Wanted& a, const Wanted& b) { return a.weight > b.weight; });
    QStringList codes;
    for (const Wanted& w : std::as_const(wanted))
        codes.append(w.code);
    return codes;
}
} // namespace

PageTexts::PageTexts(QStringList availableFiles) : m_files(std::move(availableFiles)) {}

QString PageTexts::chooseFile(const QByteArray& acceptLanguage, const QString& programLanguage) const
{
    const auto available = [this](QLatin1StringView file) {
        return std::any_of(m_files.begin(), m_files.end(),
                           [file](const QString& f) { return f.compare(file, Qt::CaseInsensitive) == 0; });
    };
    // The browser's order decides, not the table's. A code that comes twice, as in "de-AT,de",
    // does no harm: the second look finds what the first did.
    for (const QString& code : wantedLanguages(acceptLanguage)) {
        for (const LanguageFile& language : LanguageFiles) {
            if (language.code == code && available(language.file))
                return language.file;
        }
    }
    // The program's own file, whatever language it holds.
    for (const QString& file : m_files) {
        if (file.compare(programLanguage, Qt::CaseInsensitive) == 0)
            return file;
    }
    // Returned even when no such file is available; document() then skips the loading and works
    // with the built-in English texts.
    return DefaultFile;
}

QByteArray PageTexts::document(const QByteArray& acceptLanguage, const QString& programLanguage)
{
    const QString file = chooseFile(acceptLanguage, programLanguage);
    // The key is the file, not the header, so the many different headers of browsers share a few
    // entries.
    if (const auto kept = m_documents.constFind(file); kept != m_documents.cend())
        return *kept;
    Language language;
    if (m_files.contains(file, Qt::CaseInsensitive))
        language.loadLanguageFile(resolveLanguageFile(file));
    QJsonObject texts;
    for (const PageText& text : Texts) {
        const QString english = QString::fromUtf8(text.english);
        QString translated = language.text(text.id, english);
        // A text a file set to empty is shown in English: the page has no place without text.
        if (translated.isEmpty())
            translated = english;
        texts.insert(QLatin1StringView(text.key), translated);
    }
    const QByteArray document = QJsonDocument(QJsonObject{{QStringLiteral("lang"), QString(codeOf(file))},
                                                          {QStringLiteral("texts"), texts}})
                                    .toJson(QJsonDocument::Compact);
    m_documents.insert(file, document);
    return document;
}
