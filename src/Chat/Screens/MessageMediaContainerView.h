#pragma once

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/LongText.h"
#include "platform/ui/views/Geometry.h"
#include "platform/ui/views/Image.h"
#include "platform/ui/views/View.h"

namespace tovrin {

// The bubble of a chat message, also the saved-phrases pane's: either wrapped text on the bubble
// picture, or a picture (a photo, the placeholder, the location picture) cut to the bubble's
// outline. It holds at most one of the two content views: asking for one drops the other. It is one
// accessibility element, labelled by its cell. Its size follows its content (`sizeThatFits`); the
// chat rows are measured with the same numbers (`ChatMessageCellSizer`).
class MessageMediaContainerView : public ui::View {
    Q_OBJECT
public:
    static constexpr double MaximumTextBubbleWidth = 201;
    static constexpr double MaximumPhotoWidth = 225;
    static constexpr double FontSize = 16;
    // A text longer than this shows its beginning in the bubble and opens whole on a tap: a received
    // one can be of any length, and a bubble lays its text out whole.
    static constexpr qsizetype MaximumShownTextLength = ui::LongText::ShownLength;

    explicit MessageMediaContainerView(QWidget* parent = nullptr);

    // The text shown, empty while a picture shows.
    QString text() const;
    void setText(const QString& text);
    // The picture set: a null image shows the "DefaultThumbnail" placeholder (and reads back null).
    // A real one also gives the picture its size (`pictureBubbleSize` of the image's).
    const ui::Image& image() const { return image_; }
    void setImage(const ui::Image& image);
    // The picture's size in points, whatever the image's: a row measured before its photo came
    // keeps the size it was measured with.
    QSizeF pictureSize() const { return pictureSize_; }
    void setPictureSize(const QSizeF& size);

    const ui::EdgeInsets& textInsets() const { return textInsets_; }
    // Creates the text label when there is none (dropping a picture).
    void setTextInsets(const ui::EdgeInsets& insets);
    const ui::Image& backgroundImage() const { return backgroundImage_; }
    // The bubble: drawn behind a text or the placeholder, and the outline a picture is cut to.
    void setBackgroundImage(const ui::Image& image);

    ui::Label* textLabel() const { return textLabel_; }
    ui::ImageView* imageView() const { return imageView_; }
    ui::ImageView* backgroundImageView() const { return backgroundImageView_; }

    // The bubble's size for its content: a text at most `MaximumTextBubbleWidth` wide with its
    // insets, a picture at its picture size.
    QSizeF sizeThatFits(const QSizeF& size) const override;
    bool isAccessibilityElement() const override { return true; }

    // What a photo of that size (points) takes: at most `MaximumPhotoWidth` wide, scaled; a size
    // not known yet (1 × 1, or none) a square that wide.
    static QSizeF pictureBubbleSize(const QSizeF& photoSize);
    // The text a bubble shows for a message's text: the text, or its beginning with a note that
    // a tap reads the rest.
    static QString shownText(const QString& text);
    static bool isShortened(const QString& text) {
        return ui::LongText::isShortened(text, MaximumShownTextLength);
    }
    // The text laid out in the bubble's font at most that wide, in whole points.
    static QSizeF measuredTextSize(const QString& text, double width);
    static QFont textFont();
    // What a photo shows while it loads, or when it cannot.
    static ui::Image placeholderImage();

protected:
    void layoutSubviews() override;

private:
    ui::Label* ensureTextLabel();
    ui::ImageView* ensureImageView();
    void ensureBackgroundImageView();
    void updateBackgroundImageVisibility();

    QPointer<ui::Label> textLabel_;
    QPointer<ui::ImageView> imageView_;
    QPointer<ui::ImageView> backgroundImageView_;
    ui::Image backgroundImage_;
    ui::Image image_;
    QSizeF pictureSize_;
    ui::EdgeInsets textInsets_;
};

}  // namespace tovrin
