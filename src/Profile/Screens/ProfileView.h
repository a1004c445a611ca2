#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/views/Image.h"
#include "platform/ui/views/View.h"

namespace tovrin {

class GradientView;
class ModeratedImageView;
class VisuallySeparableView;

namespace ui {
class ActivityIndicatorView;
class Button;
class GestureRecognizer;
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace ui

// The one view of a profile page: the photo over its blurred copy, shades at its top and bottom, a
// sheet scrolling over it with the header, the about-me text, the attribute rows and the network
// buttons, a compact bar that repeats the header once the sheet has slid under it, and the page's
// buttons. It holds no profile data: the page controller fills and moves it.
//
// The layout is code: the named constraints are values its layout reads. The photo's four edges
// keep to the scale wrapper with priorities 750 or 999 beside its required aspect ratio; the pair at
// 750 is the one the photo leaves, centred, when its shape differs from the wrapper's. The own
// profile's spacings lose to ones of priority 998 when their priority drops to 997.
class ProfileView : public ui::View, public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    // The zooming scroll view's scales: a double tap zooms to the maximum.
    static constexpr double MinimumZoomScale = 1;
    static constexpr double MaximumZoomScale = 3;
    // The compact bar: the status bar and a navigation bar's height.
    static constexpr double NavigationViewHeight = 64;

    using AttributeAdder =
        std::function<void(const std::optional<QString>& title, const std::optional<QString>& value)>;
    using Attributes = std::vector<std::pair<QString, QString>>;

    explicit ProfileView(QWidget* parent = nullptr);
    ~ProfileView() override;

    // The look at load: colours, shades, images, identifiers and labels. The constructor builds the
    // subviews, then calls it once.
    void awakeFromNib();

    // Own profile (true): settings and edit show; chat, glow, user actions and favourite hide.
    void setShowsOwnProfileActionButtons(bool shows);
    // Follows whoever last hid or showed the settings button.
    bool showsOwnProfileActionButtons() const;
    // The bottom shade and the bounce backing hide and show together.
    void setBackgroundHidden(bool hidden);
    // True only while both are hidden.
    bool isBackgroundHidden() const;
    void setBlurredImage(const ui::Image& image);
    // A null image keeps the photo shown and hides the shades and the chat glow.
    void setProfileImage(const ui::Image& image);

    // Rows for the pairs the block adds in order; a pair missing either text is skipped. A null block
    // keeps the rows shown.
    void setAttributes(const std::function<void(const AttributeAdder&)>& block);
    void addViewsForAttributes(const Attributes& attributes);
    // Every row but the last of the rows and the shown network row gets its separator.
    void applySeparatorsToProfileAttributesView();

    // Zoomed out, then fitted or filled.
    void transitionProfileImageToAspectFit();
    void transitionProfileImageToAspectFill();
    void constrainImageViewAspectFit(bool fit);
    void updateImageAspectRatioConstraint();
    // Zoomed in: back to the minimum; else all the way in at the recognizer's point.
    void handleDoubleTapFrom(ui::GestureRecognizer& recognizer);

    ui::View* viewForZooming(ui::ScrollView& scrollView) override;
    void scrollViewDidZoom(ui::ScrollView& scrollView) override;

    // Outlets: subviews of this view, and the constraints its layout reads.
    ui::View* navigationView() const { return navigationView_; }
    ui::Label* navigationDisplayNameLabel() const { return navigationDisplayNameLabel_; }
    ui::Label* navigationLastSeenLabel() const { return navigationLastSeenLabel_; }
    ui::Label* navigationDistanceLabel() const { return navigationDistanceLabel_; }
    ui::View* backgroundScaleWrapperView() const { return backgroundScaleWrapperView_; }
    ModeratedImageView* profileImageView() const { return profileImageView_; }
    ui::View* dimmingView() const { return dimmingView_; }
    ui::ImageView* blurredImageView() const { return blurredImageView_; }
    ui::ImageView* watermarkImageView() const { return watermarkImageView_; }
    GradientView* topGradientBackground() const { return topGradientBackground_; }
    GradientView* gradientBackground() const { return gradientBackground_; }
    ui::View* chromeContainer() const { return chromeContainer_; }
    ui::ScrollView* scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::LayoutConstraint>& scrollViewTopConstraint() const {
        return scrollViewTopConstraint_;
    }
    ui::Button* backButton() const { return backButton_; }
    ui::Button* userActionsButton() const { return userActionsButton_; }
    ui::Button* settingsButton() const { return settingsButton_; }
    ui::ActivityIndicatorView* activityIndicator() const { return activityIndicator_; }
    ui::Button* chatButton() const { return chatButton_; }
    ui::ImageView* chatButtonGlowImage() const { return chatButtonGlowImage_; }
    ui::View* tapTargetView() const { return tapTargetView_; }
    ui::ImageView* indicatorImageView() const { return indicatorImageView_; }
    ui::Label* displayNameLabel() const { return displayNameLabel_; }
    ui::Label* displayAgeLabel() const { return displayAgeLabel_; }
    ui::Label* lastSeenLabel() const { return lastSeenLabel_; }
    ui::Label* distanceLabel() const { return distanceLabel_; }
    ui::Button* editProfileButton() const { return editProfileButton_; }
    ui::Button* favoriteButton() const { return favoriteButton_; }
    ui::Label* aboutMeLabel() const { return aboutMeLabel_; }
    const std::shared_ptr<ui::LayoutConstraint>& aboutMeVerticalSpacingConstraint() const {
        return aboutMeVerticalSpacingConstraint_;
    }
    VisuallySeparableView* socialNetworksView() const { return socialNetworksView_; }
    ui::Button* instagramButton() const { return instagramButton_; }
    ui::Button* facebookButton() const { return facebookButton_; }
    ui::Button* twitterButton() const { return twitterButton_; }
    const std::shared_ptr<ui::LayoutConstraint>& instagramWidthConstraint() const {
        return instagramWidthConstraint_;
    }
    const std::shared_ptr<ui::LayoutConstraint>& facebookWidthConstraint() const {
        return facebookWidthConstraint_;
    }
    const std::shared_ptr<ui::LayoutConstraint>& twitterWidthConstraint() const {
        return twitterWidthConstraint_;
    }
    const std::shared_ptr<ui::LayoutConstraint>& favoriteToDisplayNameSpacingConstraint() const {
        return favoriteToDisplayNameSpacingConstraint_;
    }
    const std::shared_ptr<ui::LayoutConstraint>& lastSeenBottomSpaceConstraint() const {
        return lastSeenBottomSpaceConstraint_;
    }
    ui::View* bounceColorBackground() const { return bounceColorBackground_; }
    ui::View* attributesContainer() const { return attributesContainer_; }
    const std::shared_ptr<ui::LayoutConstraint>& attributesVSpacingConstraint() const {
        return attributesVSpacingConstraint_;
    }
    const std::shared_ptr<ui::LayoutConstraint>& imageTopSpaceConstraint() const {
        return imageTopSpaceConstraint_;
    }
    const std::shared_ptr<ui::LayoutConstraint>& imageBottomSpaceConstraint() const {
        return imageBottomSpaceConstraint_;
    }
    const std::shared_ptr<ui::LayoutConstraint>& imageLeadingSpaceConstraint() const {
        return imageLeadingSpaceConstraint_;
    }
    const std::shared_ptr<ui::LayoutConstraint>& imageTrailingSpaceConstraint() const {
        return imageTrailingSpaceConstraint_;
    }
    ui::ScrollView* zoomingScrollView() const { return zoomingScrollView_; }
    ui::View* zoomContentView() const { return zoomContentView_; }
    // Made by the view once a photo is fitted; absent before.
    const std::shared_ptr<ui::LayoutConstraint>& imageAspectRatioConstraint() const {
        return imageAspectRatioConstraint_;
    }

protected:
    void layoutSubviews() override;

private:
    class ScaleWrapperView;
    class AttributesContainerView;
    class SocialNetworksRowView;
    class ChromeView;

    void buildSubviews();
    void layoutSheet();
    // The photo's frame in the wrapper's unscaled bounds, from its edges and aspect ratio.
    QRectF profileImageBaseFrame() const;
    void layoutProfileImage();

    ui::View* backgroundScaleWrapperView_ = nullptr;
    ui::ScrollView* zoomingScrollView_ = nullptr;
    ui::View* zoomContentView_ = nullptr;
    ModeratedImageView* profileImageView_ = nullptr;
    ui::ImageView* blurredImageView_ = nullptr;
    ui::View* dimmingView_ = nullptr;
    ui::ImageView* watermarkImageView_ = nullptr;
    ui::View* chromeContainer_ = nullptr;
    GradientView* topGradientBackground_ = nullptr;
    GradientView* gradientBackground_ = nullptr;
    ui::View* bounceColorBackground_ = nullptr;
    ui::ScrollView* scrollView_ = nullptr;
    ui::View* tapTargetView_ = nullptr;
    ui::View* navigationView_ = nullptr;
    ui::Label* navigationDisplayNameLabel_ = nullptr;
    ui::Label* navigationLastSeenLabel_ = nullptr;
    ui::Label* navigationDistanceLabel_ = nullptr;
    ui::Button* backButton_ = nullptr;
    ui::Button* userActionsButton_ = nullptr;
    ui::Button* settingsButton_ = nullptr;
    ui::ActivityIndicatorView* activityIndicator_ = nullptr;
    ui::Button* chatButton_ = nullptr;
    ui::ImageView* chatButtonGlowImage_ = nullptr;
    ui::ImageView* indicatorImageView_ = nullptr;
    ui::Label* displayNameLabel_ = nullptr;
    ui::Label* displayAgeLabel_ = nullptr;
    ui::Label* lastSeenLabel_ = nullptr;
    ui::Label* distanceLabel_ = nullptr;
    ui::Button* editProfileButton_ = nullptr;
    ui::Button* favoriteButton_ = nullptr;
    ui::Label* aboutMeLabel_ = nullptr;
    ui::View* attributesContainer_ = nullptr;
    VisuallySeparableView* socialNetworksView_ = nullptr;
    ui::Button* instagramButton_ = nullptr;
    ui::Button* facebookButton_ = nullptr;
    ui::Button* twitterButton_ = nullptr;

    std::shared_ptr<ui::LayoutConstraint> scrollViewTopConstraint_;
    std::shared_ptr<ui::LayoutConstraint> aboutMeVerticalSpacingConstraint_;
    std::shared_ptr<ui::LayoutConstraint> attributesVSpacingConstraint_;
    std::shared_ptr<ui::LayoutConstraint> instagramWidthConstraint_;
    std::shared_ptr<ui::LayoutConstraint> facebookWidthConstraint_;
    std::shared_ptr<ui::LayoutConstraint> twitterWidthConstraint_;
    std::shared_ptr<ui::LayoutConstraint> favoriteToDisplayNameSpacingConstraint_;
    // What the own profile's spacings lose to: the name at the margin, the header ending below the
    // edit button.
    std::shared_ptr<ui::LayoutConstraint> displayNameLeadingSpaceConstraint_;
    std::shared_ptr<ui::LayoutConstraint> editButtonBottomSpaceConstraint_;
    std::shared_ptr<ui::LayoutConstraint> lastSeenBottomSpaceConstraint_;
    std::shared_ptr<ui::LayoutConstraint> imageTopSpaceConstraint_;
    std::shared_ptr<ui::LayoutConstraint> imageBottomSpaceConstraint_;
    std::shared_ptr<ui::LayoutConstraint> imageLeadingSpaceConstraint_;
    std::shared_ptr<ui::LayoutConstraint> imageTrailingSpaceConstraint_;
    std::shared_ptr<ui::LayoutConstraint> imageAspectRatioConstraint_;
    // The zooming scroll view holds its delegate weakly: this handle lives as long as the view.
    std::shared_ptr<ui::ScrollViewDelegate> zoomingDelegateHandle_;
};

}  // namespace tovrin
