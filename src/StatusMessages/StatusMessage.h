#pragma once

#include <QImage>
#include <QString>

#include <functional>

namespace tovrin {

// What the banner's button does besides hiding the banner.
using StatusMessageActionBlock = std::function<void()>;

enum StatusMessageStyle : qint64 {
    StatusMessageStyleError = 0,
    StatusMessageStyleRetry = 1,
    StatusMessageStyleFixProblem = 2,
    StatusMessageStyleInformation = 3,
};

// One transient notice for the status banner; never changes once made.
class StatusMessage {
public:
    // No text, information style, no image, no action.
    StatusMessage();
    StatusMessage(QString message, qint64 statusMessageStyle);
    StatusMessage(QString message, qint64 statusMessageStyle, StatusMessageActionBlock actionBlock);
    StatusMessage(QString message, qint64 statusMessageStyle, QImage image,
                  StatusMessageActionBlock actionBlock);

    // Retry and fix-problem messages need an action, errors and information refuse one; any other
    // pairing is a programming error and stops the process.
    static void validateStatusMessageStyle(qint64 statusMessageStyle,
                                           const StatusMessageActionBlock& actionBlock);

    const QString& message() const { return message_; }
    qint64 statusMessageStyle() const { return statusMessageStyle_; }
    const QImage& image() const { return image_; }
    const StatusMessageActionBlock& actionBlock() const { return actionBlock_; }
    // What the banner's button is heard as: what the action does ("Allow location in Settings");
    // empty leaves the style's word (Retry, Fix problem).
    const QString& actionTitle() const { return actionTitle_; }
    StatusMessage withActionTitle(QString title) const {
        StatusMessage message = *this;
        message.actionTitle_ = std::move(title);
        return message;
    }

    // The same message whose action runs through `actionBlock` (one guarding the original).
    StatusMessage withActionBlock(StatusMessageActionBlock actionBlock) const {
        StatusMessage message = *this;
        message.actionBlock_ = std::move(actionBlock);
        return message;
    }

private:
    QString message_;
    qint64 statusMessageStyle_ = StatusMessageStyleInformation;
    QImage image_;
    StatusMessageActionBlock actionBlock_;
    QString actionTitle_;
};

}  // namespace tovrin
