#pragma once

#include <QString>

namespace tovrin {

class SavedPhrasesViewController;

// The chat input bar: the member tapped a phrase.
class SavedPhrasesViewControllerDelegate {
public:
    virtual ~SavedPhrasesViewControllerDelegate() = default;
    virtual void savedPhrasesViewControllerDidSelectPhrase(
        SavedPhrasesViewController& savedPhrasesViewController, const QString& phrase) = 0;
};

}  // namespace tovrin
