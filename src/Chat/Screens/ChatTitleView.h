#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Image.h"
#include "platform/ui/views/View.h"

class QObject;

namespace tovrin {

class ChatTitleViewDelegate;

// The chat screen's title: the peer's photo as a button, the display name with an online mark, the
// distance, and an overlay that covers it all while the chat connection is down. Made by the nib
// "ChatTitleView"; the screen fills it from the peer's record.
class ChatTitleView : public ui::View {
    Q_OBJECT
public:
    static constexpr double Height = 40;
    static constexpr double ThumbnailSide = 32;
    static constexpr double MaximumTextWidth = 170;
    static constexpr double OverlayFadeDuration = 0.3;

    explicit ChatTitleView(QWidget* parent = nullptr);
    // The nib: one title view, set up.
    static std::vector<ui::View*> nib(QObject* owner);

    std::shared_ptr<ChatTitleViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ChatTitleViewDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isOnline() const { return online_; }
    // The mark and its spoken name; the name label keeps what it said when it was set.
    void setOnline(bool online);
    QString displayName() const { return displayNameLabel_->text(); }
    void setDisplayName(const QString& displayName);
    QString distance() const { return distanceLabel_->text(); }
    void setDistance(const QString& distance);
    ui::Image profileThumbnail() const { return profileThumbnailButton_->imageForState(ui::Control::Normal); }
    void setProfileThumbnail(const ui::Image& image);

    // The overlay fades out, then hides.
    void successfullyConnected();
    // The overlay shows and fades in.
    void disconnected();

    ui::ImageView* onlineIndicator() const { return onlineIndicator_; }
    ui::Label* distanceLabel() const { return distanceLabel_; }
    ui::Label* displayNameLabel() const { return displayNameLabel_; }
    ui::Button* profileThumbnailButton() const { return profileThumbnailButton_; }
    ui::View* loadingOverlay() const { return loadingOverlay_; }

    // The smallest size its content takes, whatever size is offered.
    QSizeF sizeThatFits(const QSizeF& size) const override;
    // Read as it stands: the photo, the online mark and the name on the first line, the distance.
    QWidgetList accessibilityOrder(QWidgetList shown) const override;

protected:
    void layoutSubviews() override;

private:
    void awakeFromNib();

    bool online_ = false;
    std::weak_ptr<ChatTitleViewDelegate> delegate_;
    QPointer<ui::ImageView> onlineIndicator_;
    QPointer<ui::Label> distanceLabel_;
    QPointer<ui::Label> displayNameLabel_;
    QPointer<ui::Button> profileThumbnailButton_;
    QPointer<ui::View> loadingOverlay_;
};

}  // namespace tovrin
