/*
 * Fetches the signed-in member's preferences at most once per session generation and hands the
 * saved phrases and chat image hashes to that session's managers. retrievePreferences keeps the
 * request's promise together with the generation it was started for, so later calls in the same
 * generation send nothing. forget clears that pair after a failure, so the next call sends again.
 * An answer is applied only if the same generation is still signed in when it arrives.
 */
#include "Preferences/PreferencesManager.h"

#include "Authentication/UserSession.h"
#include "Chat/SavedPhrasesJSONMapper.h"
#include "Chat/SavedPhrasesManager.h"
#include "Chat/UserImageHashManager.h"
#include "Preferences/PreferencesService.h"

namespace tovrin {

namespace {

// The session that is signed in now, if it is still the one of the generation.
std::shared_ptr<UserSession> activeSession(
    std::optional<SessionGeneration::Stamp> generation = std::nullopt) {
    // Without a generation, any active session will do; with one, a session that has moved on
    // gives nullptr, so a late answer meant for an earlier sign-in is dropped.
    const std::shared_ptr<UserSession> session = UserSession::sharedSession();
    if (!session || !session->isSessionActive()) return nullptr;
    if (generation && session->currentSessionGeneration() != *generation) return nullptr;
    return session;
}

}  // namespace

PreferencesManager::PreferencesManager(std::shared_ptr<PreferencesService> preferencesService)
    : preferencesService_(std::move(preferencesService)) {}

void PreferencesManager::retrievePreferences() {
    const std::shared_ptr<UserSession> session = activeSession();
    if (!session || !preferencesService_) return;
    const SessionGeneration::Stamp generation = session->currentSessionGeneration();
    // A kept promise for this generation, whether still pending or already fulfilled, means
    // nothing is sent again; a new generation replaces the pair.
    if (cachedPreferencesPromise_ && cachedGeneration_ == generation) return;
    cachedGeneration_ = generation;
    cachedPreferencesPromise_ =
        preferencesService_->retrievePreferences()
            .then([generation](const Preferences& preferences) {
                // Checked again on arrival, because the member may have signed out, or someone
                // else signed in, while the request was on its way.
                const std::shared_ptr<UserSession> session = activeSession(generation);
                if (!session) return;
                // An answer without a phrases object says nothing about them: the member's stay.
                const auto savedPhrasesManager = session->savedPhrasesManager();
                if (savedPhrasesManager && preferences.phrases()) {
                    savedPhrasesManager->initialServerRetrieval(
                        SavedPhrasesJSONMapper().savedPhrasesWithJSONDictionary(*preferences.phrases()));
                }
                if (const auto userImageHashManager = session->userImageHashManager())
                    userImageHashManager->addImageHashes(preferences.chatPix());
            })
            .catchError(
                std::weak_ptr(shared_from_this()),
                [generation](PreferencesManager& manager, const Error&) { manager.forget(generation); });
}

void PreferencesManager::forget(SessionGeneration::Stamp generation) {
    // If the kept promise already belongs to another generation, it is left alone.
    if (cachedGeneration_ != generation) return;
    cachedGeneration_.reset();
    cachedPreferencesPromise_ = Promise<void>();
}

}  // namespace tovrin
