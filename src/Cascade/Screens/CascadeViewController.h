#pragma once

#include <memory>

#include "Cascade/Filter/Screens/EditMyTypeViewController.h"
#include "Cascade/Screens/BaseCascadeViewController.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "platform/ui/controllers/ViewControllerTransitioning.h"

namespace tovrin {

class CascadeFilter;
class Filter;

// The main screen after sign-in: the members around the phone, three to a row, the member's own
// tile first; the saved grid switches and My Type filter, with the My Type editor.
class CascadeViewController : public BaseCascadeViewController,
                              public EditMyTypeViewControllerDelegate,
                              public ui::TransitioningDelegate {
public:
    using BaseCascadeViewController::BaseCascadeViewController;
    ~CascadeViewController() override;

    // The signed-in member's data source, asked for once.
    std::shared_ptr<CascadeDataSource> cascadeDataSource();

    int numberOfCollectionItemsPerRow() const override { return 3; }
    std::shared_ptr<BaseCascadeDataSource> baseCascadeDataSource() override { return cascadeDataSource(); }
    bool isMyTypeEnabled() const override { return true; }
    // The one load of both filters, kept once made.
    Promise<bool> retrieveFilters() override;
    std::shared_ptr<CascadeFilter> cascadeFilter() override { return backingCascadeFilter_; }
    void setCascadeFilter(std::shared_ptr<CascadeFilter> cascadeFilter) override;
    std::shared_ptr<Filter> filter() const override { return backingFilter_; }
    // The editor has saved it already.
    void setFilter(std::shared_ptr<Filter> filter) { backingFilter_ = std::move(filter); }
    void presentEditMyTypeViewController() override;
    void refreshNearbyUsers() override;
    QString referringScreen() const override { return QStringLiteral("Cascade"); }
    QString filteredOnlineOnlyTovrinEventName() const override;
    QString filterOptionsViewedEventName() const override;

    // The own tile: the cached record while there is none, the fresh one whenever it comes.
    void fetchCurrentNearbyUser();
    void updateCascadeDataSourceWithCurrentNearbyUser(const std::shared_ptr<NearbyUser>& user);

    // EditMyTypeViewControllerDelegate
    void editMyTypeViewControllerDidChooseSave(EditMyTypeViewController& controller) override;
    void editMyTypeViewControllerDidChooseCancel(EditMyTypeViewController& controller) override;

    // TransitioningDelegate: the editor slides over the whole screen.
    std::shared_ptr<ui::AnimatedTransitioning> animationControllerForPresented(
        const std::shared_ptr<ui::ViewController>& presented,
        const std::shared_ptr<ui::ViewController>& presenting) override;
    std::shared_ptr<ui::AnimatedTransitioning> animationControllerForDismissed(
        const std::shared_ptr<ui::ViewController>& dismissed) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    std::shared_ptr<CascadeDataSource> cascadeDataSource_;
    std::shared_ptr<CascadeFilter> backingCascadeFilter_;
    std::shared_ptr<Filter> backingFilter_;
    Promise<bool> retrieveFiltersPromise_;
};

}  // namespace tovrin
