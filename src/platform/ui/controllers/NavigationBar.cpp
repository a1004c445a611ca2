/*
 * Lays out and draws the navigation bar for the top navigation item. setItems installs the top
 * item, the one beneath it and a back callback, and refresh then discards and rebuilds the bar's
 * buttons and custom views from those items before running layout. layoutSubviews packs left views
 * from the left margin and right views from the right, picks the longest back title that fits
 * through chooseBackTitle, and centres the title in what remains. A change to the top item leads
 * straight to refresh, and a change to a bar button item leads to it on a later turn through
 * refreshLater. Drawing uses the background image or a colour from the tint and style, plus a
 * bottom hairline.
 */
#include "platform/ui/controllers/NavigationBar.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"

namespace tovrin::ui {
namespace {

// Gap at each end of the bar and between neighbouring buttons.
constexpr double Margin = 8;

// The back button's chevron, with the gap before its title on its right.
Image backIndicatorImage() {
    // Drawn at three pixels per point, and the scale is passed to Image so the chevron measures 19
    // by 22.
    constexpr double scale = 3;
    QImage image(QSize(19 * scale, 22 * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    QPainterPath chevron;
    chevron.moveTo(11.5, 1.5);
    chevron.lineTo(2, 11);
    chevron.lineTo(11.5, 20.5);
    painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawPath(chevron);
    painter.end();
    // As a template only its shape is kept, so each button can draw it in its tint.
    return Image(image, scale).withRenderingMode(Image::RenderingMode::AlwaysTemplate);
}

}  // namespace

NavigationBar::NavigationBar(QWidget* parent) : View(parent), titleLabel_(new Label(this)) {
    // The same font that refresh falls back to when no title font is set.
    titleLabel_->setFont(Font::boldSystemFont(17));
    titleLabel_->setTextAlignment(Qt::AlignCenter);
    titleLabel_->setAccessibilityIdentifier(QStringLiteral("NavigationBarTitle"));
}

void NavigationBar::setBarTintColor(const QColor& color) {
    barTintColor_ = color;
    update();
}

void NavigationBar::setTranslucent(bool translucent) {
    translucent_ = translucent;
    update();
}

void NavigationBar::setBarStyle(BarStyle style) {
    barStyle_ = style;
    // The style sets the title's default colour, so the bar is rebuilt.
    refresh();
    // The status bar's content follows a navigation controller's bar style.
    if (Window* shown = window()) shown->updateStatusBar();
}

void NavigationBar::setTitleTextAttributes(std::optional<QFont> font, QColor color) {
    titleFont_ = std::move(font);
    titleColor_ = std::move(color);
    refresh();
}

void NavigationBar::setBackButtonFont(std::optional<QFont> font) {
    backButtonFont_ = std::move(font);
    refresh();
}

void NavigationBar::setBackgroundImage(const Image& image) {
    backgroundImage_ = image;
    update();
}

void NavigationBar::setShadowImage(const Image& image) {
    shadowImage_ = image;
    // Any shadow image, even a null one, replaces the default hairline; nothing here resets the
    // flag.
    hasShadowImage_ = true;
    update();
}

void NavigationBar::setTopInset(double inset) {
    // Affects layout only: content sits below the inset, while drawing covers the full bounds.
    topInset_ = inset;
    setNeedsLayout();
}

void NavigationBar::setItems(NavigationItem* top, NavigationItem* previous, std::function<void()> back) {
    // The old item's handler is removed so it stops refreshing this bar; setting the same item
    // again keeps it, and a fresh handler is installed below.
    if (top_ && top_ != top) top_->setChangeHandler(nullptr);
    top_ = top;
    previous_ = previous;
    back_ = std::move(back);
    if (top_) {
        // A guarded pointer, so a change that comes after the bar is gone does nothing.
        QPointer<NavigationBar> self(this);
        top_->setChangeHandler([self] {
            if (self) self->refresh();
        });
    }
    refresh();
}

void NavigationBar::clearButtons() {
    // Only the pointers are reset here; the widgets they named are handled in the loop below.
    backButton_ = nullptr;
    screenBackButton_ = nullptr;
    backTitles_.clear();
    for (auto* list : {&left_, &right_}) {
        for (auto& view : *list) {
            if (!view) continue;
            // Custom views belong to their items; buttons made here are the bar's. A button may be
            // in the middle of sending its own tap (the back button pops), so it goes later.
            if (view->property("barOwned").toBool()) {
                view->hide();
                view->deleteLater();
            } else {
                view->removeFromSuperview();
            }
        }
        list->clear();
    }
    // A title view belongs to its item, so it is detached, not deleted.
    if (titleView_) titleView_->removeFromSuperview();
    titleView_ = nullptr;
}

Button* NavigationBar::makeButton(const std::shared_ptr<BarButtonItem>& item) {
    Button* button = makeBarButton(item, this);
    // Marks the button for deletion in clearButtons, apart from custom views, which belong to
    // their items.
    button->setProperty("barOwned", true);
    // Replaces any handler the item had, so an item shown on two bars refreshes only the last bar
    // that built it.
    item->setChangeHandler(refreshLater(this, [this] { refresh(); }));
    return button;
}

void NavigationBar::refresh() {
    // Each refresh rebuilds from scratch, so no button carries state from one refresh to the next.
    clearButtons();
    titleLabel_->setText(top_ ? top_->title() : QString());
    // The bar says no title it does not draw.
    titleLabel_->setAccessibilityLabel(top_ && !top_->title().isEmpty() ? top_->accessibilityLabel()
                                                                        : QString());
    // The label is reused across refreshes, so defaults are set again whenever attributes are
    // cleared.
    titleLabel_->setFont(titleFont_.value_or(Font::boldSystemFont(17)));
    titleLabel_->setTextColor(titleColor_.isValid() ? titleColor_
                                                    : (barStyle_ == BarStyle::Black ? Qt::white : Qt::black));
    // With no top item, the bar is left empty apart from a blank title.
    if (!top_) return;
    if (top_->titleView()) {
        titleView_ = top_->titleView().get();
        addSubview(titleView_);
    }
    // A custom title view hides the label rather than removing it, so layout still frames the
    // label.
    titleLabel_->setHidden(titleView_ != nullptr);
    // A back button needs an item beneath; left items suppress it unless the top item asks to keep
    // it beside them.
    const bool showBack = previous_ && !top_->hidesBackButton() &&
                          (top_->leftBarButtonItems().empty() || top_->leftItemsSupplementBackButton());
    if (showBack) {
        // The texts the back button tries, longest first, until one fits beside the title: the
        // previous item's back item's title (an empty one asks for the chevron alone), else its
        // title, then "Back", then the chevron alone.
        if (previous_->backBarButtonItem())
            backTitles_.push_back(previous_->backBarButtonItem()->title());
        else if (!previous_->title().isEmpty())
            backTitles_.push_back(previous_->title());
        // Fallbacks are added only when missing: a previous title "Back" gives "Back" then the
        // empty title, and an empty back item title gives the empty title then "Back".
        for (const QString& fallback : {QStringLiteral("Back"), QString()})
            if (!backTitles_.contains(fallback)) backTitles_.push_back(fallback);
        // Starts with the first candidate; chooseBackTitle replaces it during layout. A tap runs
        // back_.
        auto item = std::make_shared<BarButtonItem>(backTitles_.front(), BarButtonItem::Style::Plain, back_);
        if (backButtonFont_) item->setTitleTextAttributes(*backButtonFont_, QColor());
        item->setAccessibilityIdentifier(QStringLiteral("Back"));
        item->setAccessibilityLabel(QStringLiteral("Back"));
        backButton_ = makeButton(item);
        backButton_->setImage(backIndicatorImage());
        left_.push_back(backButton_.data());
        // Kept so that the item, and with it the button's action, lives as long as the button
        // shows.
        backItem_ = item;
    }
    // The way back, where the bar shows no back button: the item the screen marks as its back,
    // else its system Cancel, else its system Done, as a hand leaves a picker shown on its own.
    Button* cancel = nullptr;
    Button* done = nullptr;
    for (auto [items, list] :
         {std::pair(&top_->leftBarButtonItems(), &left_), std::pair(&top_->rightBarButtonItems(), &right_)}) {
        for (const auto& item : *items) {
            // Custom views join the row as they are; their item's action and change handler are
            // not wired here.
            if (item->customView()) {
                addSubview(item->customView().get());
                list->push_back(item->customView().get());
                continue;
            }
            Button* button = makeButton(item);
            list->push_back(button);
            // The first marked item wins, and Cancel and Done are searched through the left items,
            // then the right.
            if (item->isBackItem() && !screenBackButton_) screenBackButton_ = button;
            if (!cancel && item->systemItem() == BarButtonItem::SystemItem::Cancel) cancel = button;
            if (!done && item->systemItem() == BarButtonItem::SystemItem::Done) done = button;
        }
    }
    // A screen with Done on the left and Cancel on the right, neither marked, gets Cancel.
    if (!screenBackButton_) screenBackButton_ = cancel ? cancel : done;
    setNeedsLayout();
    // Laid out now rather than on a later pass, so frames are ready as soon as refresh returns.
    layoutIfNeeded();
}

std::vector<Button*> NavigationBar::buttons() const {
    std::vector<Button*> found;
    for (const auto* list : {&left_, &right_}) {
        for (const auto& view : *list) {
            if (auto* button = qobject_cast<Button*>(view.data())) found.push_back(button);
        }
    }
    return found;
}

void NavigationBar::chooseBackTitle(const QRectF& content) {
    if (!backButton_ || backTitles_.isEmpty()) return;
    double titleWidth = 0;
    if (titleView_) {
        // A title view without a frame yet is measured instead.
        titleWidth = titleView_->frame().isEmpty() ? titleView_->sizeThatFits(content.size()).width()
                                                   : titleView_->frame().width();
    } else if (!titleLabel_->text().isEmpty()) {
        titleWidth = titleLabel_->sizeThatFits(QSizeF()).width();
    }
    // The back button ends a margin before the centred title and before the right buttons.
    double others = 0;
    for (auto& view : right_)
        if (view) others += view->sizeThatFits(content.size()).width() + Margin;
    // The room is the smaller of the half left beside a centred title and the width the right
    // buttons leave, less two margins and the other left views: a content width of 375, a title of
    // 100 and one right view of 60 give min(137.5, 307) − 16 = 121.5.
    double room = std::min((content.width() - titleWidth) / 2, content.width() - others) - 2 * Margin;
    for (auto& view : left_)
        if (view && view.data() != backButton_.data())
            room -= view->sizeThatFits(content.size()).width() + Margin;
    const QFontMetricsF metrics(backButton_->titleLabel()->font());
    const double chevron = backButton_->currentImage().size().width();
    // If nothing fits, the last candidate is used, which is the empty title.
    QString chosen = backTitles_.back();
    for (const QString& title : backTitles_) {
        // Counts the chevron plus the title's advance in the button's font, rounded up; spacing
        // inside the button is not counted.
        if (chevron + std::ceil(metrics.horizontalAdvance(title)) <= room) {
            chosen = title;
            break;
        }
    }
    // Set only on a change: a new title asks for another layout.
    if (backButton_->currentTitle() != chosen) backButton_->setTitle(chosen);
    // Alone, the chevron keeps its place at the margin rather than centring in the button's
    // smallest width.
    const EdgeInsets insets{0, 0, 0, chosen.isEmpty() ? std::max(0.0, 30 - chevron) : 0};
    // A chevron 19 wide gets a right inset of 11; any title gets no inset.
    if (backButton_->contentEdgeInsets() != insets) backButton_->setContentEdgeInsets(insets);
}

QWidgetList NavigationBar::accessibilityOrder(QWidgetList shown) const {
    return accessibility::leftToRight(std::move(shown));
}

void NavigationBar::layoutSubviews() {
    // The bar less topInset_ at the top, at full width.
    const QRectF content(0, topInset_, bounds().width(), bounds().height() - topInset_);
    // The back title is chosen first, because it changes the back button's fitting width used
    // below.
    chooseBackTitle(content);
    double left = Margin;
    for (auto& view : left_) {
        if (!view) continue;
        // Each view is centred vertically in the content at its fitting size.
        const QSizeF size = view->sizeThatFits(QSizeF(content.width(), content.height()));
        view->setFrame(QRectF(left, content.top() + (content.height() - size.height()) / 2, size.width(),
                              size.height()));
        left += size.width() + Margin;
    }
    double right = content.width() - Margin;
    for (auto& view : right_) {
        if (!view) continue;
        const QSizeF size = view->sizeThatFits(QSizeF(content.width(), content.height()));
        // Right views are placed from right to left, so the first one sits nearest the edge.
        right -= size.width();
        view->setFrame(QRectF(right, content.top() + (content.height() - size.height()) / 2, size.width(),
                              size.height()));
        right -= Margin;
    }
    // The title stays centred on the bar while it fits between the buttons.
    const double side = std::max(left, content.width() - right);
    const QRectF middle(side, content.top(), std::max(0.0, content.width() - 2 * side), content.height());
    titleLabel_->setFrame(middle);
    if (titleView_) {
        QSizeF size = titleView_->frame().size();
        if (size.isEmpty()) size = titleView_->sizeThatFits(middle.size());
        // A title view keeps its own size when it has one, but never grows past the middle area;
        // it is centred on the bar, not on that area.
        size = size.boundedTo(middle.size());
        titleView_->setFrame(QRectF(content.width() / 2 - size.width() / 2,
                                    content.top() + (content.height() - size.height()) / 2, size.width(),
                                    size.height()));
    }
}

void NavigationBar::drawRect(QPainter& painter, const QRectF& rect) {
    if (!backgroundImage_.isNull()) {
        backgroundImage_.draw(painter, rect);
    } else {
        QColor color = barTintColor_.isValid()
                           ? barTintColor_
                           : (barStyle_ == BarStyle::Black ? QColor(20, 20, 20) : QColor(247, 247, 247));
        // Translucency multiplies the colour's alpha by 0.94, so an opaque colour becomes slightly
        // see-through.
        if (translucent_) color.setAlphaF(color.alphaF() * 0.94f);
        painter.fillRect(rect, color);
    }
    // A hairline half a point tall along the bottom of the rectangle being drawn.
    const QRectF hairline(rect.left(), rect.bottom() - 0.5, rect.width(), 0.5);
    if (hasShadowImage_) {
        shadowImage_.draw(painter, hairline);
    } else {
        painter.fillRect(hairline, QColor(0, 0, 0, 77));
    }
}

void NavigationBar::tintColorDidChange() {
    View::tintColorDidChange();
    // Buttons redraw so that their tinted titles and template images take on the new colour.
    for (Button* button : buttons()) button->update();
}

}  // namespace tovrin::ui
