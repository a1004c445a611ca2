#pragma once

#include <QPointer>
#include <QStringList>
#include <memory>

#include "Chat/Screens/EditSavedPhrasesViewControllerDelegate.h"
#include "Chat/Screens/SavedPhrasesHeaderViewDelegate.h"
#include "Chat/Screens/SavedPhrasesViewControllerDelegate.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/scrolling/CollectionView.h"

namespace tovrin {

class Injector;
class MinimumContentHeightCollectionViewLayout;
class Router;
class SavedPhrasesManager;

// The phrases pane: the member's saved phrases, newest first, one bubble each; a tap hands the
// phrase to the delegate. Above them a header with the edit button, of which only the bottom 6 pt
// show at opening; the edit screen comes up modally and its deletion refreshes the list. New per
// request from the container.
class SavedPhrasesViewController : public ui::ViewController,
                                   public SavedPhrasesHeaderViewDelegate,
                                   public EditSavedPhrasesViewControllerDelegate,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate {
public:
    // What of the header shows at opening.
    static constexpr double VisibleHeaderHeight = 6;

    SavedPhrasesViewController();
    ~SavedPhrasesViewController() override;

    void setupWithSavedPhrasesManager(std::shared_ptr<SavedPhrasesManager> savedPhrasesManager,
                                      std::shared_ptr<Router> router);
    // The container outlives the pane; it makes the edit screen.
    void setInjector(Injector* injector) { injector_ = injector; }

    std::shared_ptr<SavedPhrasesViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SavedPhrasesViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    const QStringList& savedPhrases() const { return savedPhrases_; }
    // Keeps the list, reloads and, with phrases, scrolls the first to the top.
    void setSavedPhrases(const QStringList& savedPhrases);

    ui::CollectionView* savedPhrasesCollectionView() const { return savedPhrasesCollectionView_; }

    // SavedPhrasesHeaderViewDelegate
    void savedPhrasesHeaderViewDidTapEdit(SavedPhrasesHeaderView& headerView) override;
    // EditSavedPhrasesViewControllerDelegate
    void editSavedPhrasesViewControllerDidTapCancel(
        EditSavedPhrasesViewController& editViewController) override;
    void editSavedPhrasesViewControllerDidTapDelete(
        EditSavedPhrasesViewController& editViewController) override;
    // ui::CollectionViewDataSource
    int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
    ui::CollectionViewCell* cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                   const ui::IndexPath& indexPath) override;
    ui::CollectionReusableView* viewForSupplementaryElement(ui::CollectionView& collectionView,
                                                            const QString& kind,
                                                            const ui::IndexPath& indexPath) override;
    // ui::CollectionViewDelegate
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<QSizeF> sizeForItemAtIndexPath(ui::CollectionView& collectionView,
                                                 const ui::IndexPath& indexPath) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;

private:
    std::weak_ptr<SavedPhrasesViewControllerDelegate> delegate_;
    QStringList savedPhrases_;
    std::shared_ptr<SavedPhrasesManager> savedPhrasesManager_;
    std::shared_ptr<Router> router_;
    Injector* injector_ = nullptr;
    std::shared_ptr<MinimumContentHeightCollectionViewLayout> layout_;
    QPointer<ui::CollectionView> savedPhrasesCollectionView_;
    bool adjustContentOffsetInLayout_ = false;
};

}  // namespace tovrin
