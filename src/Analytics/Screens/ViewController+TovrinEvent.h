#pragma once

#include <QString>
#include <QVariantMap>

#include "Analytics/AnalyticsEvents.h"
#include "Analytics/TovrinEvent.h"

namespace tovrin {

namespace ui {
class ViewController;
}

// Posts an event from `screen`: during the post the stack holds, from the top, the call-site
// values (when given), the screen with the screens it was reached from, then the process-wide
// values. A screen supplies values by adopting `AnalyticsProvider`.
//
//     TOVRIN_EVENT(*this, EVENT_chat_sent, {{ATTRIBUTE_message_id, messageID}});
void TOVRIN_EVENT(ui::ViewController& screen, const QString& name);
void TOVRIN_EVENT(ui::ViewController& screen, const QString& name, const QVariantMap& userInfo);

}  // namespace tovrin
