/*
 * Holds a bar item's title, image, style, custom view or system item, and its action. Each setter
 * stores its value and then calls `changed()`. `makeBarButton` turns an item into a system
 * `Button` on a bar, copying its image, title, tint, fonts and colours and wiring taps to the
 * item's action. `refreshLater` wraps a refresh so that it runs queued on the bar and only while
 * the bar still exists.
 */
#include "platform/ui/controllers/BarButtonItem.h"

#include <QPointer>

#include "platform/foundation/Localization.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"

namespace tovrin::ui {

BarButtonItem::BarButtonItem(QString title, Style style, Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(Image image, Style style, Action action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}

BarButtonItem::BarButtonItem(SystemItem item, Action action) : action_(std::move(action)), systemItem_(item) {
    // Only Cancel and Done get a localized title here, and Done also the done style; other system
    // items keep an empty title.
    if (item == SystemItem::Cancel) title_ = localizedString("Cancel");
    if (item == SystemItem::Done) {
        title_ = localizedString("Done");
        style_ = Style::Done;
    }
}

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpace() {
    return std::make_shared<BarButtonItem>(SystemItem::FlexibleSpace);
}

void BarButtonItem::setTitle(const QString& title) {
    title_ = title;
    changed();
}

void BarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    changed();
}

void BarButtonItem::setTintColor(const QColor& color) {
    tintColor_ = color;
    changed();
}

void BarButtonItem::setTitleTextAttributes(std::optional<QFont> font, QColor color) {
    titleFont_ = std::move(font);
    titleColor_ = std::move(color);
    changed();
}

Button* makeBarButton(const std::shared_ptr<BarButtonItem>& item, View* bar) {
    auto* button = new Button(Button::Type::System, bar);
    if (!item->image().isNull()) {
        // Unless the image asks for its original colours, it is drawn as a template so that it
        // takes the tint.
        button->setImage(item->image().renderingMode() == Image::RenderingMode::AlwaysOriginal
                             ? item->image()
                             : item->image().withRenderingMode(Image::RenderingMode::AlwaysTemplate));
    }
    button->setTitle(item->title());
    if (item->tintColor().isValid()) button->setTintColor(item->tintColor());
    if (item->titleFont()) button->titleLabel()->setFont(*item->titleFont());
    // A font given for the title takes precedence over the bold one of a done item.
    if (item->style() == BarButtonItem::Style::Done && !item->titleFont()) {
        button->titleLabel()->setFont(Font::boldSystemFont(17));
    }
    if (item->titleColor().isValid()) {
        button->setTitleColor(item->titleColor());
        // The colour given is the enabled item's: a disabled one is greyed as any system button.
        button->setTitleColor(QColor(Qt::gray), Button::Disabled);
    }
    button->setEnabled(item->isEnabled());
    button->setAccessibilityIdentifier(item->accessibilityIdentifier());
    // Without its own accessibility label, the item is read by its title.
    button->setAccessibilityLabel(item->accessibilityLabel().isEmpty() ? item->title()
                                                                       : item->accessibilityLabel());
    std::weak_ptr<BarButtonItem> weak = item;
    // The item is held weakly, so the button keeps it from nothing; once it is gone, or has no
    // action, a tap does nothing.
    button->addTarget(Control::TouchUpInside, [weak](Control&) {
        if (auto strong = weak.lock(); strong && strong->action()) strong->action()();
    });
    // Sized after the image, title and font are all set, so it fits them.
    button->sizeToFit();
    return button;
}

std::function<void()> refreshLater(View* bar, std::function<void()> refresh) {
    // The bar is checked when the returned function is called and again when the queued call runs,
    // since it may be destroyed in between; each call queues one refresh on the bar's event loop.
    QPointer<View> self(bar);
    return [self, refresh = std::move(refresh)] {
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, refresh] {
                if (self) refresh();
            },
            Qt::QueuedConnection);
    };
}

}  // namespace tovrin::ui
