#pragma once

#include <QPointer>
#include <QStringList>
#include <memory>

#include "Chat/Screens/EditSavedPhrasesViewControllerDelegate.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/scrolling/CollectionView.h"

namespace tovrin {

namespace ui {
class BarButtonItem;
}

class SavedPhrasesManager;

// The saved phrases with multiple selection, in the dark modal navigation controller: Delete
// removes the selected ones at once through the manager (no question asked), Cancel leaves the list
// as it was. It works on a copy of the list it was given. New per request from the container.
class EditSavedPhrasesViewController : public ui::ViewController,
                                       public ui::CollectionViewDataSource,
                                       public ui::CollectionViewDelegate {
public:
    static constexpr double SectionInset = 8;

    EditSavedPhrasesViewController();
    ~EditSavedPhrasesViewController() override;

    std::shared_ptr<EditSavedPhrasesViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<EditSavedPhrasesViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::shared_ptr<SavedPhrasesManager>& savedPhrasesManager() const { return savedPhrasesManager_; }
    void setSavedPhrasesManager(std::shared_ptr<SavedPhrasesManager> savedPhrasesManager) {
        savedPhrasesManager_ = std::move(savedPhrasesManager);
    }

    const QStringList& savedPhrases() const { return backingSavedPhrases_; }
    // Replaces the list shown and reloads.
    void setSavedPhrases(const QStringList& savedPhrases);

    const std::shared_ptr<ui::BarButtonItem>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<ui::BarButtonItem>& deleteButton() const { return deleteButton_; }
    ui::CollectionView* savedPhrasesCollectionView() const { return savedPhrasesCollectionView_; }

    void cancelButtonTapped();
    void deleteSavedPhrasesButtonTapped();
    // Delete is enabled exactly while a phrase is selected.
    void updateUIBasedOnSelectedCellCount();

    // ui::CollectionViewDataSource
    int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
    ui::CollectionViewCell* cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                   const ui::IndexPath& indexPath) override;
    // ui::CollectionViewDelegate
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void didDeselectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<QSizeF> sizeForItemAtIndexPath(ui::CollectionView& collectionView,
                                                 const ui::IndexPath& indexPath) override;
    std::optional<ui::EdgeInsets> insetForSection(ui::CollectionView& collectionView, int section) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    std::weak_ptr<EditSavedPhrasesViewControllerDelegate> delegate_;
    std::shared_ptr<SavedPhrasesManager> savedPhrasesManager_;
    QStringList backingSavedPhrases_;
    std::shared_ptr<ui::BarButtonItem> cancelButton_;
    std::shared_ptr<ui::BarButtonItem> deleteButton_;
    QPointer<ui::CollectionView> savedPhrasesCollectionView_;
};

}  // namespace tovrin
