#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QStringView>
#include <optional>

#include "platform/foundation/Error.h"

namespace tovrin::JSON {

inline const QString ErrorDomain = QStringLiteral("JSONErrorDomain");

// Parses a JSON text. Only an object or an array unless fragments are allowed, in which case any
// value (a string, a number, true, false, null) may stand alone.
std::optional<QJsonValue> parse(const QByteArray& data, bool allowFragments = false, Error* error = nullptr);

// The compact text of a value.
QByteArray serialize(const QJsonValue& value);

// A flat object's compact text written straight from its values: the bytes `serialize` gives the
// equal QJsonObject, without building one, for rows written a page at a time. Members come in
// the order a QJsonObject keeps its keys (sorted); keys need no escaping.
class ObjectWriter {
public:
    ObjectWriter();

    void add(QLatin1StringView key, QStringView text);
    void add(QLatin1StringView key, qint64 number);
    // Not finite: null, as JSON has no such number.
    void add(QLatin1StringView key, double number);
    void add(QLatin1StringView key, bool value);
    void addNull(QLatin1StringView key);
    template <class T>
    void add(QLatin1StringView key, const std::optional<T>& value) {
        if (value) {
            add(key, *value);
        } else {
            addNull(key);
        }
    }

    QByteArray finish() &&;

private:
    void addKey(QLatin1StringView key);

    QByteArray text_;
};

}  // namespace tovrin::JSON
