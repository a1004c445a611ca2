/*
 * Checks chat messages by id against what the member already has, so copies the chat client sends
 * again don't show as new arrivals and messages the member deleted don't come back. Each report
 * from the source is queued through inTurn. Ids the in-memory record cannot settle are gathered
 * within one main-queue turn into a single store read. Reports are handed on in arrival order once
 * their reads have answered, at most ReportsPerTurn per turn. The record is updated as reports go
 * on, so a later report sees what an earlier one taught.
 */
#include "Chat/KnownMessageSource.h"

#include <QSet>

#include "Chat/ArchivableChatMessage.h"
#include "Chat/ChatMessageDeletion.h"
#include "Chat/ChatMessagePlace.h"
#include "Chat/DirectedMessageCategorizer.h"
#include "platform/foundation/MainQueue.h"

namespace tovrin {

std::shared_ptr<KnownMessageSource> KnownMessageSource::create(ChatMessageSource& source,
                                                               std::shared_ptr<TovrinPersistence> persistence,
                                                               QString profileID) {
    return attach(source, std::make_shared<KnownMessageSource>(std::move(persistence), std::move(profileID)));
}

KnownMessageSource::KnownMessageSource(std::shared_ptr<TovrinPersistence> persistence, QString profileID)
    : persistence_(std::move(persistence)), profileID_(std::move(profileID)) {}

void KnownMessageSource::messageSourceDidReceiveDirectedMessage(
    ChatMessageSource&, const std::shared_ptr<DirectedMessage>& message) {
    // A live copy is checked only when it was received from another profile or sent elsewhere
    // (copyUnderID with archived false); any other live message needs no read.
    inTurn(copiedIDs({message}, false), [message](KnownMessageSource& self, const Stored& stored) {
        // A deletion is recorded here and then handed on as well, since known lets non-chat
        // messages pass.
        self.learnDeletion(message);
        // A null result means the member deleted the message, so the report is dropped rather than
        // handed on.
        if (const auto kept = self.known(message, stored, false))
            self.ChatMessageSourceStage::messageSourceDidReceiveDirectedMessage(self, kept);
    });
}

void KnownMessageSource::messageSourceDidReceiveArchivedDirectedMessages(
    ChatMessageSource&, const std::vector<std::shared_ptr<DirectedMessage>>& messages, const QString& queryID,
    bool hasExhaustedHistory, const ArchiveMessageResultIDs& archiveMessageResultIDs,
    quint32 queryFetchingDirection) {
    // Every archived chat message with an id is checked, whoever sent it.
    inTurn(copiedIDs(messages, true),
           [messages, queryID, hasExhaustedHistory, archiveMessageResultIDs, queryFetchingDirection](
               KnownMessageSource& self, const Stored& stored) {
               // All the page's deletions are learned first, so a deletion drops any tracked
               // message it names on the same page, wherever that message stands.
               for (const auto& message : messages) self.learnDeletion(message);
               std::vector<std::shared_ptr<DirectedMessage>> page;
               // held runs alongside page with one flag per kept message: true where the member's
               // own copy replaced the page's copy.
               std::vector<bool> held;
               page.reserve(messages.size());
               for (const auto& message : messages) {
                   auto kept = self.known(message, stored, true);
                   // A message the member deleted is left off the page, and held skips it too, so
                   // the two stay the same length.
                   if (!kept) continue;
                   // The member's copy, not the page's: it stands where the member first had it.
                   held.push_back(kept != message);
                   page.push_back(std::move(kept));
               }
               placeAmongHeldMessages(page, held);
               // The copy the member holds from now on is the one placed.
               for (const auto& message : page) {
                   // The copies are remembered after placing, so the record holds the copies that
                   // are handed on, with their adjusted places.
                   if (const auto copy = self.copyUnderID(message, true))
                       self.remember(copy->messageID(), false, copy);
               }
               // The page goes on in the server's order, with adjusted places and without deleted
               // messages.
               self.ChatMessageSourceStage::messageSourceDidReceiveArchivedDirectedMessages(
                   self, page, queryID, hasExhaustedHistory, archiveMessageResultIDs, queryFetchingDirection);
           });
}

void KnownMessageSource::messageSourceDidFailToRetrieveArchivedMessages(ChatMessageSource&,
                                                                        const QString& queryID) {
    // There are no ids to check; the failure is queued only so it goes on after the reports that
    // came before it.
    inTurn({}, [queryID](KnownMessageSource& self, const Stored&) {
        self.ChatMessageSourceStage::messageSourceDidFailToRetrieveArchivedMessages(self, queryID);
    });
}

// The store's own copies: the first the chat stored, none of them deleted.
void KnownMessageSource::messageSourceDidReceivePersistedChatMessages(
    ChatMessageSource&, const std::vector<std::shared_ptr<ChatMessage>>& messages,
    const std::shared_ptr<Conversation>& conversation) {
    // Nothing is read, because these messages come from the store already.
    inTurn({}, [messages, conversation](KnownMessageSource& self, const Stored&) {
        for (const auto& message : messages) {
            // Each message is remembered as held, so a later copy under its id counts as a repeat
            // while this copy is alive.
            if (const auto copy = self.copyUnderID(message, true))
                self.remember(copy->messageID(), false, copy);
        }
        self.ChatMessageSourceStage::messageSourceDidReceivePersistedChatMessages(self, messages,
                                                                                  conversation);
    });
}

// The page is in the server's order, which the places of the messages the member holds keep: a new one
// goes among them as if it had come with them (the page placed it without them).
void KnownMessageSource::placeAmongHeldMessages(std::vector<std::shared_ptr<DirectedMessage>>& page,
                                                const std::vector<bool>& held) {
    // A message's place is its sent date. Non-chat and block messages have none and are never
    // moved.
    const auto placeOf = [&](std::size_t index) -> std::optional<Date> {
        const auto* chat = dynamic_cast<const ChatMessage*>(page[index].get());
        if (!chat || !DirectedMessageCategorizer::isChatMessage(chat)) return std::nullopt;
        return chat->sentDate();
    };
    // heldAfter[i] is the place of the first held message at or after i, filled back to front. The
    // extra slot at the end stays empty and marks the bound past the last message.
    std::vector<std::optional<Date>> heldAfter(page.size() + 1);
    for (std::size_t index = page.size(); index-- > 0;)
        heldAfter[index] = held[index] ? placeOf(index) : heldAfter[index + 1];
    std::optional<Date> heldBefore;
    // For example, on a page of a (held, at 10), b (new, at 5) and c (held, at 20), b gets
    // placeAmongHeld(5, 10, 20). It is replaced by a placed copy only if that result differs from
    // 5.
    for (std::size_t index = 0; index < page.size(); ++index) {
        const std::optional<Date> place = placeOf(index);
        if (!place) continue;
        if (held[index]) {
            heldBefore = place;
            continue;
        }
        const Date among = placeAmongHeld(*place, heldBefore, heldAfter[index + 1]);
        if (among != *place)
            page[index] = chatMessagePlacedAt(std::static_pointer_cast<ChatMessage>(page[index]), among);
    }
}

std::shared_ptr<ChatMessage> KnownMessageSource::copyUnderID(const std::shared_ptr<DirectedMessage>& message,
                                                             bool archived) const {
    // Only non-block chat messages that are ArchivableChatMessage with a non-empty id are tracked.
    // Anything else gives null and passes unchecked.
    if (!DirectedMessageCategorizer::isChatMessage(message.get())) return nullptr;
    auto chat = std::dynamic_pointer_cast<ChatMessage>(message);
    const auto* archivable = dynamic_cast<const ArchivableChatMessage*>(chat.get());
    if (!archivable || chat->messageID().isEmpty()) return nullptr;
    const bool received =
        chat->status() == ChatMessageStatusReceived && chat->senderProfileID() != profileID_;
    // A live message is tracked only when it was received from another profile or sent elsewhere;
    // a message this program sent live is not. Every archived one is tracked.
    return archived || received || archivable->wasSentElsewhere() ? chat : nullptr;
}

QStringList KnownMessageSource::copiedIDs(const std::vector<std::shared_ptr<DirectedMessage>>& messages,
                                          bool archived) const {
    QStringList ids;
    QSet<QString> listed;
    for (const auto& message : messages) {
        const auto copy = copyUnderID(message, archived);
        // An id that appears twice is asked for once, and first-seen order is kept.
        if (!copy || listed.contains(copy->messageID())) continue;
        listed.insert(copy->messageID());
        ids.append(copy->messageID());
    }
    return ids;
}

std::shared_ptr<DirectedMessage> KnownMessageSource::known(const std::shared_ptr<DirectedMessage>& message,
                                                           const Stored& stored, bool archived) {
    const auto copy = copyUnderID(message, archived);
    // An untracked message goes on unchanged.
    if (!copy) return message;
    const QString& messageID = copy->messageID();
    const auto entry = knownByID_.constFind(messageID);
    const bool seen = entry != knownByID_.constEnd();
    const auto storedCopy = stored.constFind(messageID);
    const bool isStored = storedCopy != stored.constEnd();
    // The member deleted it: a copy changes nothing the member has.
    if ((seen && entry->deleted) || (isStored && storedCopy->deleted)) {
        // The id is re-recorded as deleted, so the record knows it even when only the store did.
        remember(messageID, true);
        return nullptr;
    }
    // The member's copy is the one still held in memory or, failing that, the store's.
    std::shared_ptr<ChatMessage> first = seen ? entry->held.lock() : nullptr;
    if (!first && isStored) first = storedCopy->message;
    // On a first sighting the copy is remembered and handed on as it came, with no repeat mark.
    if (!first && !seen) {
        remember(messageID, false, copy);
        return message;
    }
    // When the id was seen but there is neither a live held copy nor a stored one, the incoming
    // copy itself is kept. It is then marked as a repeat, because it differs from the null first.
    std::shared_ptr<ChatMessage> kept = first ? knownMessageWithStateOf(first, copy) : copy;
    // A copy under an id the session had, however the member first had it: no new arrival. The one
    // the member holds is never marked.
    if (auto archivable = std::dynamic_pointer_cast<ArchivableChatMessage>(kept); archivable && kept != first)
        archivable->setRepeat(true);
    // The record now holds the kept copy, so that copy counts as the member's while it is alive.
    remember(messageID, false, kept);
    return kept;
}

void KnownMessageSource::learnDeletion(const std::shared_ptr<DirectedMessage>& message) {
    if (!DirectedMessageCategorizer::isChatMessageDeletion(message.get())) return;
    if (const auto* deletion = dynamic_cast<const ChatMessageDeletion*>(message.get())) {
        // Each named id is marked deleted, even one never seen, and such an id takes a slot in the
        // record.
        for (const QString& messageID : deletion->deletedMessageIDs()) remember(messageID, true);
    }
}

void KnownMessageSource::remember(const QString& messageID, bool deleted,
                                  const std::shared_ptr<ChatMessage>& held) {
    const auto entry = knownByID_.find(messageID);
    if (entry != knownByID_.end()) {
        // The deleted mark is sticky: a later remember with false never clears it, and held
        // changes only when a copy is given.
        entry->deleted = entry->deleted || deleted;
        if (held) entry->held = held;
        return;
    }
    knownByID_.insert(messageID, Known{deleted, held});
    // Eviction follows first insertion: updating an entry doesn't move it, so once the count
    // passes KnownIDLimit the oldest-inserted id goes first.
    knownOrder_.push_back(messageID);
    while (qsizetype(knownOrder_.size()) > KnownIDLimit) {
        knownByID_.remove(knownOrder_.front());
        knownOrder_.pop_front();
    }
}

bool KnownMessageSource::isSettled(const QString& messageID, const Read* read) const {
    // Settled means no store read is needed. With no persistence nothing is read, and an id
    // already in this read's asked set is answered by that read. Otherwise the record must know
    // the id as deleted or still hold a live copy of it.
    if (!persistence_ || (read && read->asked.contains(messageID))) return true;
    const auto entry = knownByID_.constFind(messageID);
    return entry != knownByID_.constEnd() && (entry->deleted || !entry->held.expired());
}

void KnownMessageSource::inTurn(const QStringList& ids, Report report) {
    QStringList unsettled;
    for (const QString& messageID : ids) {
        if (!isSettled(messageID, nullptr)) unsettled.append(messageID);
    }
    // With nothing to read and no report queued ahead, the report is handed on at once without
    // breaking order.
    if (unsettled.isEmpty() && waiting_.empty()) {
        report(*this, {});
        return;
    }
    std::shared_ptr<Read> read;
    if (!unsettled.isEmpty()) {
        // The first report of a main-queue turn that needs a read opens gathering_ and posts one
        // readGathered; later reports in that turn add their ids to it.
        if (!gathering_) {
            gathering_ = std::make_shared<Read>();
            // Once the turn's other reports have joined it.
            MainQueue::async([weak = std::weak_ptr<KnownMessageSource>(
                                  std::static_pointer_cast<KnownMessageSource>(shared_from_this()))] {
                // This runs only if the stage still exists.
                if (const auto self = weak.lock()) self->readGathered();
            });
        }
        for (const QString& messageID : std::as_const(unsettled)) gathering_->asked.insert(messageID);
        read = gathering_;
    }
    // A report is queued even with no unsettled ids when others are waiting, so it can't pass
    // them.
    waiting_.push_back(Waiting{std::move(report), ids, std::move(read)});
}

// Everything before the reports gathered has gone on unless a read is out or the next turn goes on:
// the store holds it.
void KnownMessageSource::readGathered() {
    // Only one read runs at a time, and none runs while a next turn is posted. readGathered is
    // called again when either of these ends.
    if (isReading_ || isNextTurnPosted_ || !gathering_) return;
    const std::shared_ptr<Read> gathered = std::move(gathering_);
    gathering_.reset();
    // The ids come from a set, so each is asked for once.
    read(gathered, QStringList(gathered->asked.cbegin(), gathered->asked.cend()));
}

void KnownMessageSource::read(const std::shared_ptr<Read>& read, const QStringList& ids) {
    isReading_ = true;
    read->answered = false;
    const std::weak_ptr<KnownMessageSource> weakSelf =
        std::static_pointer_cast<KnownMessageSource>(shared_from_this());
    // The handler reaches the stage through weakSelf, so an outstanding read doesn't keep the
    // stage alive.
    persistence_->getChatMessagesWithIDs(ids).then(weakSelf,
                                                   [read](KnownMessageSource& self, const Stored& stored) {
                                                       // The answer merges with anything an earlier read
                                                       // into the same Read stored, because a read for
                                                       // forgotten ids reuses it.
                                                       read->answer.insert(stored);
                                                       read->answered = true;
                                                       self.isReading_ = false;
                                                       // Ready reports are handed on before the next
                                                       // gathered read starts.
                                                       self.handOnWhatIsReady();
                                                       self.readGathered();
                                                   });
}

void KnownMessageSource::handOnWhatIsReady() {
    // The loop stops whenever a read is out or a next turn is posted; those paths call it again.
    for (int handedOn = 0; !waiting_.empty() && !isReading_ && !isNextTurnPosted_; ++handedOn) {
        Waiting& next = waiting_.front();
        // A report whose read hasn't answered blocks every report behind it, which keeps the
        // order.
        if (next.read && !next.read->answered) return;
        // After ReportsPerTurn reports the rest go on in a posted turn, so a long burst doesn't
        // hold the main queue. No read starts until that turn runs.
        if (handedOn == ReportsPerTurn) {
            isNextTurnPosted_ = true;
            MainQueue::async([weak = std::weak_ptr<KnownMessageSource>(
                                  std::static_pointer_cast<KnownMessageSource>(shared_from_this()))] {
                const auto self = weak.lock();
                if (!self) return;
                self->isNextTurnPosted_ = false;
                self->handOnWhatIsReady();
                self->readGathered();
            });
            return;
        }
        // An id the record settled when it came, forgotten since (a long burst went on before it):
        // the store, which holds what went on, tells it.
        QStringList forgotten;
        for (const QString& messageID : std::as_const(next.ids)) {
            if (!isSettled(messageID, next.read.get())) forgotten.append(messageID);
        }
        if (!forgotten.isEmpty()) {
            // A report that had no read gets a new one here.
            if (!next.read) next.read = std::make_shared<Read>();
            for (const QString& messageID : std::as_const(forgotten)) next.read->asked.insert(messageID);
            read(next.read, forgotten);
            // The report keeps its place at the front until this read answers.
            return;
        }
        const Waiting ready = std::move(next);
        // The report is taken off the queue before it runs, so the queue no longer holds it while
        // the report runs.
        waiting_.pop_front();
        // A report without a read gets an empty store answer.
        ready.report(*this, ready.read ? ready.read->answer : Stored{});
    }
}

}  // namespace tovrin
