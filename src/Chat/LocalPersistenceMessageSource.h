#pragma once

#include <QString>
#include <memory>

#include "Chat/ChatMessageSourceStage.h"
#include "platform/foundation/Date.h"

namespace tovrin {

class DeviceCurrentDateProvider;
class TovrinPersistence;
class UserImageHashManager;

// The stage that keeps what arrives, live or from the archive, in the member's store (one
// transaction per report, not awaited: the inbox sees a message before it is written) and adds the
// member's own photo hashes to the member's chat photos. Messages read back from the store pass
// without being saved again. At creation it drops messages older than 360 calendar days.
class LocalPersistenceMessageSource : public ChatMessageSourceStage {
public:
    static constexpr int RetentionDays = 360;

    // Becomes `source`'s delegate, then prunes the store.
    static std::shared_ptr<LocalPersistenceMessageSource> create(
        ChatMessageSource& source, std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider,
        std::shared_ptr<TovrinPersistence> persistence,
        std::shared_ptr<UserImageHashManager> userImageHashManager, QString profileID);

    LocalPersistenceMessageSource(std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider,
                                  std::shared_ptr<TovrinPersistence> persistence,
                                  std::shared_ptr<UserImageHashManager> userImageHashManager,
                                  QString profileID);

    void messageSourceDidReceiveDirectedMessage(ChatMessageSource& source,
                                                const std::shared_ptr<DirectedMessage>& message) override;
    void messageSourceDidReceiveArchivedDirectedMessages(
        ChatMessageSource& source, const std::vector<std::shared_ptr<DirectedMessage>>& messages,
        const QString& queryID, bool hasExhaustedHistory,
        const ArchiveMessageResultIDs& archiveMessageResultIDs, quint32 queryFetchingDirection) override;

    // The same wall-clock time `RetentionDays` days before `now`, on the local calendar (a day across a
    // daylight-saving change is 23 or 25 hours long).
    static Date pruneCutOffDate(Date now);

private:
    void pruneOldMessages();
    void saveDirectedMessages(const std::vector<std::shared_ptr<DirectedMessage>>& messages);

    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider_;
    std::shared_ptr<TovrinPersistence> persistence_;
    std::shared_ptr<UserImageHashManager> userImageHashManager_;
    QString profileID_;
};

}  // namespace tovrin
