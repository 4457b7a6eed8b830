/*
 * Compares one HTTP answer with an OpenAPI 3 description and reports the first mismatch as text,
 * an empty string meaning that the answer fits. check() narrows down from path to operation,
 * status, content type and schema; validate() then walks the JSON body and its schema side by
 * side, calling itself for properties and array items. resolve() replaces references with what
 * they point to, for responses and for schemas. The parsed description is the only state and stays
 * unchanged after construction, so one checker can judge many answers.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Checks a real answer against the server's OpenAPI description: the path and method are
// described, the status is one of the operation's answers, the content type is the described
// one, and a JSON body fits its schema (every required property there, none undescribed).
class OpenApiChecker
{
public:
    // A description that does not parse raises no error here: it leaves an empty object, which
    // isValid() then reports as false.
    explicit OpenApiChecker(const QByteArray& description)
        : m_root(QJsonDocument::fromJson(description).object())
    {}

    bool isValid() const { return m_root.value(QStringLiteral("openapi")).toString().startsWith(u"3."); }

    // Empty when the answer fits; else what does not.
    QString check(const QString& method, const QString& path, int status, const QByteArray& contentType,
                  const QByteArray& body) const
    {
        // The path is compared as given, so pass it without a query: in "/a?x=1" the last segment
        // would be "a?x=1", which equals no literal "a".
        const QJsonObject item = findPath(path);
        if (item.isEmpty())
            return QStringLiteral("%1 is not described").arg(path);
        // OpenAPI writes its operation keys in lower case, so "GET" is looked up as "get".
        const QJsonObject operation = item.value(method.toLower()).toObject();
        QJsonObject response;
        if (!operation.isEmpty()) {
            // Responses are keyed by the status as text, such as "200". Only that exact key
            // counts; a "default" entry is not consulted.
            response =
                resolve(
                    operation.value(QStringLiteral("responses")).toObject().value(QString::number(status)))
                    .toObject();
        } else if (status == 405) {
            // A method the path does not have cannot be described there; its answer is the shared one.
            response = resolve(QJsonObject{{QStringLiteral("$ref"),
                                            QStringLiteral("#/components/responses/MethodNotAllowed")}})
                           .toObject();
        } else {
            return QStringLiteral("%1 %2 is not described").arg(method, path);
        }
        if (response.isEmpty())
            return QStringLiteral("status %1 of %2 %3 is not described").arg(status).arg(method, path);
        const QJsonObject content = response.value(QStringLiteral("content")).toObject();
        // Parameters are cut off before the lookup: "application/json; charset=utf-8" is looked up
        // as "application/json".
        const QString type = QString::fromLatin1(contentType.split(';').first().trimmed());
        if (!content.contains(type))
            return QStringLiteral("content type %1 of status %2 is not described").arg(type).arg(status);
        // Any other described type is accepted by its name alone; the body is compared with a
        // schema only when it is JSON.
        if (type != u"application/json")
            return {};
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            return QStringLiteral("the body is no JSON: %1").arg(error.errorString());
        const QJsonValue value =
            document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        // "$" stands for the whole body, and validate() extends it on the way down, so a message
        // can begin "$.list[2].name is not of type string".
        return validate(value, content.value(type).toObject().value(QStringLiteral("schema")),
                        QStringLiteral("$"));
    }

private:
    // Finds the path item whose pattern fits segment by segment. "/a/{id}" has the segments "",
    // "a" and "{id}": it fits "/a/7", but not "/a/" (empty parameter) or "/a/7/b" (four segments).
    // The first fit wins. QJsonObject iterates in key order and '{' sorts after ASCII letters and
    // digits, so a literal "/a/all" is tried before "/a/{id}".
    QJsonObject findPath(const QString& path) const
    {
        const QStringList segments = path.split(QLatin1Char('/'));
        const QJsonObject paths = m_root.value(QStringLiteral("paths")).toObject();
        for (auto it = paths.begin(); it != paths.end(); ++it) {
            const QStringList pattern = it.key().split(QLatin1Char('/'));
            if (pattern.size() != segments.size())
                continue;
            // Both lists have the same length from here on, which is what makes segments[i] valid
            // for each pattern index.
            bool same = true;
            for (qsizetype i = 0; i < pattern.size() && same; ++i) {
                same = pattern[i].startsWith(QLatin1Char('{')) ? !segments[i].isEmpty()
                                                               : pattern[i] == segments[i];
            }
            if (same)
                return it.value().toObject();
        }
        return {};
    }

    // Follows "$ref" until a value without one is reached, since a reference may lead to another.
    // "#/components/responses/X" loses its "#/" and is walked from the root as components,
    // responses, X, so references must point into this same document. An unknown part gives an
    // undefined value, which callers see as an empty object.
    QJsonValue resolve(QJsonValue value) const
    {
        while (value.toObject().contains(QStringLiteral("$ref"))) {
            const QStringList parts =
                value.toObject().value(QStringLiteral("$ref")).toString().mid(2).split(QLatin1Char('/'));
            QJsonValue node = m_root;
            for (const QString& part : parts)
                node = node.toObject().value(part);
            value = node;
        }
        return value;
    }

    // Returns the first mismatch found, depth first, with `where` naming the place. A schema whose
    // type is absent or not handled below puts no limit on the value except through its enum.
    QString validate(const QJsonValue& value, const QJsonValue& schemaValue, const QString& where) const
    {
        const QJsonObject schema = resolve(schemaValue).toObject();
        const QString type = schema.value(QStringLiteral("type")).toString();
        const auto wrong = [&] {
            return QStringLiteral("%1 is not of type %2").arg(where, type);
        };
        if (type == u"object") {
            if (!value.isObject())
                return wrong();
            const QJsonObject object = value.toObject();
            const QJsonObject properties = schema.value(QStringLiteral("properties")).toObject();
            // Missing properties are looked for first, because the loop over the object's own keys
            // below can never notice an absent one.
            for (const QJsonValue required : schema.value(QStringLiteral("required")).toArray()) {
                if (!object.contains(required.toString()))
                    return QStringLiteral("%1 lacks %2").arg(where, required.toString());
            }
            for (auto it = object.begin(); it != object.end(); ++it) {
                // A schema that lists no properties leaves the keys open; an unknown key is an
                // error only when there is a list to compare it with.
                if (!properties.isEmpty() && !properties.contains(it.key()))
                    return QStringLiteral("%1 has the undescribed %2").arg(where, it.key());
                if (properties.contains(it.key())) {
                    const QString error =
                        validate(it.value(), properties.value(it.key()), where + u'.' + it.key());
                    if (!error.isEmpty())
                        return error;
                }
            }
        } else if (type == u"array") {
            if (!value.isArray())
                return wrong();
            const QJsonArray array = value.toArray();
            // Each element is held against the same items schema; an empty array fits without
            // looking at it.
            for (qsizetype i = 0; i < array.size(); ++i) {
                const QString error = validate(array[i], schema.value(QStringLiteral("items")),
                                               where + QStringLiteral("[%1]").arg(i));
                if (!error.isEmpty())
                    return error;
            }
        } else if (type == u"string") {
            if (!value.isString())
                return wrong();
        } else if (type == u"integer" || type == u"number") {
            // Qt reports numbers stored as integers as isDouble() too, so one test serves both
            // schema types.
            if (!value.isDouble())
                return wrong();
        } else if (type == u"boolean") {
            if (!value.isBool())
                return wrong();
        }
        // Checked after the type and for every type. Without an enum the array is empty and any
        // value passes; with one, the value must match in type as well, so "1" is not 1.
        const QJsonArray allowed = schema.value(QStringLiteral("enum")).toArray();
        if (!allowed.isEmpty() && !allowed.contains(value))
            return QStringLiteral("%1 is not one of the described values").arg(where);
        return {};
    }

    // Kept whole, not just its paths, because references are resolved from the root.
    QJsonObject m_root;
};
