#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace tovrin::sandbox {

// What a sandbox host answers: a status and a body of a content type.
struct HTTPReply {
    HTTPReply(int status = 200, QByteArray contentType = {}, QByteArray body = {})
        : status(status), contentType(std::move(contentType)), body(std::move(body)) {}

    int status;
    QByteArray contentType;
    QByteArray body;
    // Sent beside the content type.
    QList<QPair<QByteArray, QByteArray>> headers;

    static HTTPReply json(const QJsonValue& value, int status = 200);
    static HTTPReply html(const QString& title, const QString& bodyHTML, int status = 200);
    static HTTPReply jpeg(QByteArray data);
};

}  // namespace tovrin::sandbox
