/*
 * Asks the service for a page of conversations, with a quantity and optional older and newer
 * bounds in whole milliseconds, through the throttled endpoint. The answer's `conversations` array
 * is mapped in slices, together with the latest possible server time. The result keeps the
 * answer's order and drops elements that are not objects or that the mapper rejects.
 */
#include "Inbox/ConversationSummariesService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

#include "API/AuthenticatedTovrinEndpoint.h"
#include "API/TovrinAPIRequest.h"
#include "Categories/Date+Milliseconds.h"
#include "Helpers/ServerCurrentDateProvider.h"
#include "Inbox/ConversationSummaryServiceItemJSONMapper.h"
#include "Throttling/TovrinWebAPIThrottler.h"
#include "platform/foundation/Numbers.h"
#include "platform/promise/SlicedLoop.h"

namespace tovrin {

ConversationSummariesService::ConversationSummariesService(
    std::shared_ptr<TovrinEndpoint> tovrinEndpoint, std::shared_ptr<Throttler> throttler,
    std::shared_ptr<ConversationSummaryServiceItemJSONMapper> conversationSummaryServiceItemJSONMapper,
    std::shared_ptr<ServerCurrentDateProvider> serverCurrentDateProvider)
    : ThrottledService(std::move(tovrinEndpoint), std::move(throttler)),
      conversationSummaryServiceItemJSONMapper_(std::move(conversationSummaryServiceItemJSONMapper)),
      serverCurrentDateProvider_(std::move(serverCurrentDateProvider)) {}

Promise<std::vector<std::shared_ptr<ConversationSummaryServiceItem>>>
ConversationSummariesService::retrieveConversationSummaryItemsOlderThan(std::optional<Date> olderThan,
                                                                        std::optional<Date> newerThan,
                                                                        quint32 quantity) {
    // The quantity is always sent; the bounds only when given, so a first-page request carries
    // neither.
    URLQueryItems items{{QStringLiteral("quantity"), QString::number(quantity)}};
    if (olderThan) items.append({QStringLiteral("olderThan"), dateQueryValueFromDate(*olderThan)});
    if (newerThan) items.append({QStringLiteral("newerThan"), dateQueryValueFromDate(*newerThan)});
    auto request = TovrinAPIRequest::GETRequestWithPath(QStringLiteral("/v3/me/conversations"), items);
    return JSONWithRequest(std::move(request))
        .then([mapper = conversationSummaryServiceItemJSONMapper_,
               clock = serverCurrentDateProvider_](const QJsonValue& answer) {
            // Taken as the answer arrives: the server answered no later.
            const Date latest = clock ? clock->latestServerDate() : Date::distantFuture();
            // However many items the service sends, the main loop keeps running between slices.
            using Items = std::vector<std::shared_ptr<ConversationSummaryServiceItem>>;
            const QJsonArray elements = answer.toObject().value(QStringLiteral("conversations")).toArray();
            // Shared by the slice callback, which fills it, and the final step, which moves it out
            // once all slices have run.
            auto conversations = std::make_shared<Items>();
            return forEachInSlices(
                       size_t(elements.size()),
                       [mapper, elements, conversations, latest](size_t index) {
                           const QJsonValue element = elements.at(qsizetype(index));
                           // Every path returns true; elements that are not objects are just
                           // skipped.
                           if (!element.isObject()) return true;
                           if (auto item = mapper->conversationSummaryServiceItemWithJSONDictionary(
                                   element.toObject(), latest))
                               conversations->push_back(std::move(item));
                           return true;
                       })
                .then([conversations] { return std::move(*conversations); });
        });
}

QString ConversationSummariesService::dateQueryValueFromDate(Date date) {
    // Rounded to the nearest millisecond: 1.0005 s becomes 1000.5 ms and then 1001. A value
    // outside `integerIfInRange` is sent as "0".
    const std::optional<qint64> whole = integerIfInRange(std::round(tvr_millisecondsSince1970(date)));
    return QString::number(whole.value_or(0));
}

}  // namespace tovrin
