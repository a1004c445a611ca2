/*
 * Holds the phrase list and the service records in one shared `State`. Asynchronous answers reach
 * that state through weak pointers, so answers that arrive after the manager is destroyed are
 * dropped. Every change rewrites the whole list to the store. Creates and deletes on the service
 * are sent without waiting for their answers.
 */
#include "Chat/SavedPhrasesManager.h"

#include <QJsonObject>

#include "Chat/SavedPhrasesJSONMapper.h"
#include "Chat/SavedPhrasesService.h"
#include "Persistence/TovrinPersistence.h"
#include "platform/foundation/ControlCharacters.h"

namespace tovrin {

SavedPhrasesManager::SavedPhrasesManager(std::shared_ptr<TovrinPersistence> tovrinPersistence,
                                         std::shared_ptr<SavedPhrasesService> savedPhrasesService) {
    state_->tovrinPersistence = std::move(tovrinPersistence);
    state_->savedPhrasesService = std::move(savedPhrasesService);
    // Without a store there is no initial read, and `save` writes nothing either.
    if (!state_->tovrinPersistence) return;
    state_->tovrinPersistence->getSavedPhrases().then(
        [state = std::weak_ptr(state_)](const std::optional<QStringList>& stored) {
            const auto kept = state.lock();
            if (!kept || !stored) return;
            for (const QString& phrase : *stored) {
                // Stored texts are appended in stored order, skipping those already listed. With
                // "b" added meanwhile and stored ["a","b"], the list becomes ["b","a"], which
                // differs from the store and is written. With nothing added, it equals the stored
                // list and no write happens.
                if (!kept->phrases.contains(phrase)) kept->phrases.append(phrase);
            }
            // Texts added meanwhile were written without the stored ones, which would be lost.
            if (kept->phrases != *stored) kept->save();
        });
}

// A phrase is a text the member sends (one taken from a peer's message too): it keeps no control
// character but its line breaks.
bool SavedPhrasesManager::addSavedPhrase(const QString& text) {
    const QString phrase = withoutControlCharacters(text, LineBreaks::Kept);
    // Comparison happens after stripping, so a text differing from a listed one only by control
    // characters returns false.
    if (state_->phrases.contains(phrase)) return false;
    state_->phrases.prepend(phrase);
    state_->save();
    // The create on its way decides, at its answer, whether its record stays.
    if (state_->savedPhrasesService && !state_->creating.contains(phrase)) {
        state_->creating.insert(phrase);
        const std::weak_ptr<State> state = state_;
        state_->savedPhrasesService->saveSavedPhrases(phrase)
            .then([state, phrase](const QJsonValue& answer) {
                if (const auto kept = state.lock()) kept->created(phrase, answer);
            })
            .catchError([state, phrase](const Error&) {
                // Removing the text from `creating` lets a later add send the create again. The
                // text itself stays in the list.
                if (const auto kept = state.lock()) kept->creating.remove(phrase);
            });
    }
    return true;
}

void SavedPhrasesManager::deleteSavedPhrases(const QStringList& phrases) {
    QList<SavedPhrase> deleted;
    for (const QString& phrase : phrases) {
        // A text with no known record is only removed locally. If its create is still on its way,
        // `created` deletes the new record when the answer comes.
        state_->phrases.removeAll(phrase);
        const auto found = state_->records.find(phrase);
        if (found == state_->records.end()) continue;
        deleted.append(found->second);
        state_->records.erase(found);
    }
    // The list is written even when none of the texts were listed.
    state_->save();
    if (!deleted.isEmpty() && state_->savedPhrasesService)
        state_->savedPhrasesService->deleteSavedPhrases(deleted);
}

void SavedPhrasesManager::initialServerRetrieval(const QList<SavedPhrase>& savedPhrases) {
    // Records from earlier creates are dropped too. `creating` is kept, so a pending create can
    // still add a record afterwards.
    state_->records.clear();
    state_->phrases.clear();
    for (const SavedPhrase& record : savedPhrases) {
        // `try_emplace` keeps each text's first record. `prepend` reverses the order: records x,
        // y, z give the list z, y, x.
        state_->records.try_emplace(record.phrase(), record);
        if (!state_->phrases.contains(record.phrase())) state_->phrases.prepend(record.phrase());
    }
    state_->save();
}

std::optional<SavedPhrase> SavedPhrasesManager::savedPhraseForText(const QString& phrase) const {
    const auto found = state_->records.find(phrase);
    if (found == state_->records.end()) return std::nullopt;
    return found->second;
}

// The store's answer is not awaited; a failed write leaves the list in memory as it is.
void SavedPhrasesManager::State::save() const {
    if (tovrinPersistence) tovrinPersistence->saveSavedPhrases(phrases);
}

void SavedPhrasesManager::State::created(const QString& phrase, const QJsonValue& answer) {
    creating.remove(phrase);
    const std::optional<QString> phraseID =
        SavedPhrasesJSONMapper::phraseIDFromJSON(answer.toObject().value(QStringLiteral("phraseId")));
    // A missing or unreadable `phraseId` leaves the text listed with no record.
    if (!phraseID) return;
    if (!phrases.contains(phrase)) {
        if (savedPhrasesService) savedPhrasesService->deleteSavedPhrase(*phraseID);
        return;
    }
    // `try_emplace` never replaces a record a takeover set meanwhile.
    records.try_emplace(phrase, SavedPhrase(*phraseID, phrase, std::nullopt));
}

}  // namespace tovrin
