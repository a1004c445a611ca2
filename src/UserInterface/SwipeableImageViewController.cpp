/*
 * Pages through a list of photos. A page view controller fills a black root view, each page is an
 * ImageViewController made by the injector for one index, and the navigation title follows the
 * page that ends up shown. setupWithImages and setInjector must come before the view loads,
 * because loadView already makes the starting page. This controller is also the page controller's
 * data source and delegate: viewControllerBefore and viewControllerAfter make the neighbouring
 * page or stop at either end, and didFinishAnimating sets the title again after a completed swipe.
 */
#include "UserInterface/SwipeableImageViewController.h"

#include "UserInterface/ImageViewController.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"

namespace tovrin {

SwipeableImageViewController::SwipeableImageViewController() = default;

SwipeableImageViewController::~SwipeableImageViewController() = default;

void SwipeableImageViewController::setupWithImages(std::vector<ui::Image> images, std::size_t startingIndex) {
    TVR_ASSERT(!images.empty(), "The image pager needs at least one image");
    TVR_ASSERT(startingIndex < images.size(), "The image pager's starting index lies outside its images");
    images_ = std::move(images);
    startingIndex_ = startingIndex;
}

void SwipeableImageViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(Qt::black);
    setView(root);
    embedPageViewController();
}

void SwipeableImageViewController::embedPageViewController() {
    // Child-controller order: the child is added first, then its view, and only then is it told it
    // moved to this parent.
    pageViewController_ = std::make_shared<ui::PageViewController>();
    addChildViewController(pageViewController_);
    view()->addSubview(pageViewController_->view());
    pageViewController_->didMoveToParentViewController(this);
    // The first page is set without animation, before the data source is attached.
    pageViewController_->setViewControllers({imageViewControllerAtIndex(startingIndex_)},
                                            ui::PageViewController::NavigationDirection::Forward, false);
    // Given as weak references, so the page controller, which this controller owns, does not keep
    // this controller alive.
    pageViewController_->setDataSource(weakSelf<SwipeableImageViewController>());
    pageViewController_->setDelegate(weakSelf<SwipeableImageViewController>());
}

void SwipeableImageViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The button's action holds this controller weakly, so the navigation item that keeps the
    // button does not keep the controller; a tap after the controller is gone does nothing.
    auto back = std::make_shared<ui::BarButtonItem>(ui::Image::named(QStringLiteral("back")),
                                                    ui::BarButtonItem::Style::Plain,
                                                    [weak = weakSelf<SwipeableImageViewController>()] {
                                                        if (auto self = weak.lock()) self->didTapBackButton();
                                                    });
    back->setAccessibilityIdentifier(QStringLiteral("Back"));
    back->setAccessibilityLabel(localizedString("Back"));
    back->setBackItem(true);
    navigationItem().setLeftBarButtonItem(back);
    updateNavigationTitleWithIndex(startingIndex_);
}

void SwipeableImageViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    // The page controller's view fills the root view on every layout pass.
    pageViewController_->view()->setFrame(view()->bounds());
}

void SwipeableImageViewController::didTapBackButton() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

std::shared_ptr<ImageViewController> SwipeableImageViewController::imageViewControllerAtIndex(
    std::size_t index) {
    TVR_ASSERT(index < images_.size(), "No image at the page's index");
    TVR_ASSERT(injector_, "The image pager makes its pages through the container that made it");
    auto page = injector_->get<ImageViewController>();
    page->setImage(images_[index]);
    if (imageLoader_) page->showImageWhenLoaded(imageLoader_(index));
    page->setItemIndex(index);
    // Heard by its place, as the title shows it.
    page->setPhotoName(localizedString("Photo %1 of %2").arg(index + 1).arg(images_.size()));
    return page;
}

void SwipeableImageViewController::updateNavigationTitleWithIndex(std::size_t index) {
    // Index 0 of 4 photos gives "1 of 4"; the count is the whole list, not the number of pages
    // made.
    navigationItem().setTitle(QStringLiteral("%1 of %2").arg(index + 1).arg(images_.size()));
}

std::shared_ptr<ui::ViewController> SwipeableImageViewController::viewControllerBefore(
    ui::PageViewController&, ui::ViewController& controller) {
    auto* page = dynamic_cast<ImageViewController*>(&controller);
    // Nothing comes before the first photo, and nothing comes for a page that is not an
    // ImageViewController, so swiping stops there.
    if (!page || page->itemIndex() == 0) return nullptr;
    return imageViewControllerAtIndex(page->itemIndex() - 1);
}

std::shared_ptr<ui::ViewController> SwipeableImageViewController::viewControllerAfter(
    ui::PageViewController&, ui::ViewController& controller) {
    auto* page = dynamic_cast<ImageViewController*>(&controller);
    // When index + 1 reaches the count, the last photo is shown; with 4 photos, index 3 has no
    // page after it.
    if (!page || page->itemIndex() + 1 >= images_.size()) return nullptr;
    return imageViewControllerAtIndex(page->itemIndex() + 1);
}

void SwipeableImageViewController::didFinishAnimating(ui::PageViewController& pageViewController, bool,
                                                      const std::vector<std::shared_ptr<ui::ViewController>>&,
                                                      bool transitionCompleted) {
    // A swipe given up halfway leaves the previous page and its title.
    if (!transitionCompleted) return;
    const auto shown = pageViewController.viewControllers();
    // The front shown controller names the index. An empty list or another kind of controller
    // leaves the title unchanged.
    auto* page = shown.empty() ? nullptr : dynamic_cast<ImageViewController*>(shown.front().get());
    if (page) updateNavigationTitleWithIndex(page->itemIndex());
}

}  // namespace tovrin
