/*
 * Holds the option lists under their list names and turns codes into options.
 * setupManagedFieldsDictionary installs the built-in lists and then replaces them with the
 * service's answer. Every replacement clears the per-list code indexes. codeIndexForKey builds a
 * list's index at the first lookup in that list and reuses it afterwards. fieldForKey falls back
 * to an option with the code and the localized text "Other", and fieldsForKey maps a whole array
 * of codes through it.
 */
#include "Profile/ManagedFieldsManager.h"

#include "platform/foundation/Localization.h"

namespace tovrin {

namespace {

// Builds one option per pair, in the order given, decoding each text from UTF-8.
std::vector<ManagedField> options(std::initializer_list<std::pair<qint32, const char*>> entries) {
    std::vector<ManagedField> list;
    for (const auto& [code, text] : entries) list.emplace_back(code, QString::fromUtf8(text));
    return list;
}

}  // namespace

// The codes do not run without gaps (some lists start above 1 or skip codes), so a code is never a
// position in its list; lookups go through the code index.
ManagedFieldsDictionary ManagedFieldsManager::builtInManagedFieldsDictionary() {
    return {
        {kManagedFieldsTribesKey, options({{1, "Bear"},
                                           {2, "Clean Cut"},
                                           {3, "Daddy"},
                                           {4, "Discreet"},
                                           {5, "Geek"},
                                           {6, "Jock"},
                                           {7, "Leather"},
                                           {8, "Otter"},
                                           {9, "Poz"},
                                           {10, "Rugged"},
                                           {11, "Trans"},
                                           {12, "Twink"}})},
        {kManagedFieldsBodyTypeKey,
         options({{1, "Toned"}, {2, "Average"}, {3, "Large"}, {4, "Muscular"}, {5, "Slim"}, {6, "Stocky"}})},
        {kManagedFieldsEthnicitiesKey, options({{1, "Asian"},
                                                {2, "Black"},
                                                {3, "Latino"},
                                                {4, "Middle Eastern"},
                                                {5, "Mixed"},
                                                {6, "Native American"},
                                                {7, "White"},
                                                {8, "Other"},
                                                {9, "South Asian"}})},
        {kManagedFieldsLookingForKey, options({{2, "Chat"},
                                               {3, "Dates"},
                                               {4, "Friends"},
                                               {5, "Networking"},
                                               {6, "Relationship"},
                                               {7, "Right Now"}})},
        {kManagedFieldsRelationshipStatusKey, options({{1, "Single"},
                                                       {2, "Dating"},
                                                       {3, "Exclusive"},
                                                       {4, "Committed"},
                                                       {5, "Partnered"},
                                                       {6, "Engaged"},
                                                       {7, "Married"},
                                                       {8, "Open Relationship"}})},
        {kManagedFieldsSocialNetworkKey, options({{1, "Facebook"}, {2, "Twitter"}, {3, "Instagram"}})},
        {kManagedFieldsReportReasonsKey, options({{1, "Offensive profile image"},
                                                  {2, "Offensive profile text"},
                                                  {4, "Abusive User"},
                                                  {5, "Solicitation/Spam"},
                                                  {7, "Under Age"},
                                                  {10, "Impersonation"}})},
    };
}

void ManagedFieldsManager::setManagedFieldsDictionary(std::optional<ManagedFieldsDictionary> dictionary) {
    managedFieldsDictionary_ = std::move(dictionary);
    // The indexes hold positions in the old lists; if they were kept, a lookup could return the
    // wrong option or read past the end of a shorter list.
    codeIndexes_.clear();
}

Promise<void> ManagedFieldsManager::setupManagedFieldsDictionary() {
    // The built-in lists are installed first, so lookups work before the service answers; without
    // a service, setup ends here with a fulfilled promise.
    setManagedFieldsDictionary(builtInManagedFieldsDictionary());
    if (!managedFieldsService_) return Promise<void>::resolved();
    // A failure keeps the lists there are; nobody is told.
    return managedFieldsService_->fetchManagedFieldDefinitions()
        .then(weak_from_this(),
              [](ManagedFieldsManager& manager, const ManagedFieldsDictionary& dictionary) {
                  manager.setManagedFieldsDictionary(dictionary);
              })
        .catchError([](const Error&) { return Promise<void>::resolved(); });
}

std::optional<ManagedField> ManagedFieldsManager::fieldForKey(const QString& key,
                                                              std::optional<qint32> code) const {
    // No code gives nothing, not an "Other" option.
    if (!code) return std::nullopt;
    if (managedFieldsDictionary_) {
        const auto found = managedFieldsDictionary_->find(key);
        if (found != managedFieldsDictionary_->end()) {
            // The index is built from, and cached for, the same list it will be read against.
            const CodeIndex& index = codeIndexForKey(key, found->second);
            if (const auto position = index.constFind(*code); position != index.constEnd())
                return found->second[*position];
        }
    }
    // Reached for an unknown list or an unknown code: code 3 in the built-in report reasons gives
    // an option with code 3 and the localized "Other".
    return ManagedField(*code, localizedString("Other"));
}

const ManagedFieldsManager::CodeIndex& ManagedFieldsManager::codeIndexForKey(
    const QString& key, const std::vector<ManagedField>& list) const {
    const auto known = codeIndexes_.find(key);
    if (known != codeIndexes_.end()) return known->second;
    CodeIndex index;
    index.reserve(qsizetype(list.size()));
    // From the end, so that the first option with a code is the one it names.
    for (std::size_t position = list.size(); position-- > 0;) index.insert(list[position].code(), position);
    // The returned reference stays valid after other keys are added, because std::map does not
    // move its elements; only setManagedFieldsDictionary's clear ends it.
    return codeIndexes_.emplace(key, std::move(index)).first->second;
}

std::optional<std::vector<ManagedField>> ManagedFieldsManager::allFieldsForKey(const QString& key) const {
    if (!managedFieldsDictionary_) return std::nullopt;
    const auto found = managedFieldsDictionary_->find(key);
    if (found == managedFieldsDictionary_->end()) return std::nullopt;
    // Returns a copy of the list, not a reference into the dictionary.
    return found->second;
}

std::optional<std::vector<ManagedField>> ManagedFieldsManager::fieldsForKey(
    const QString& key, const std::optional<std::vector<qint32>>& codes) const {
    if (!codes) return std::nullopt;
    std::vector<ManagedField> fields;
    fields.reserve(codes->size());
    // The dereference holds because fieldForKey always has a value when given a code; the result
    // keeps the array's count, order and duplicates.
    for (const qint32 code : *codes) fields.push_back(*fieldForKey(key, code));
    return fields;
}

}  // namespace tovrin
