#pragma once

#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/views/Image.h"
#include "platform/ui/views/View.h"

namespace tovrin::ui {

class Button;
class Label;
class NavigationItem;

// The bar of a navigation controller: the top item's title (or title view) and bar buttons, and a
// back button to the item below it: a chevron with that item's title, or "Back" when the title is
// missing or does not fit beside the top title, or the chevron alone when neither fits.
class NavigationBar : public View {
    Q_OBJECT
public:
    static constexpr double Height = 44;
    enum class BarStyle { Default, Black };

    explicit NavigationBar(QWidget* parent = nullptr);

    // The bar's background colour; unset is the platform's light grey.
    const QColor& barTintColor() const { return barTintColor_; }
    void setBarTintColor(const QColor& color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    void setTitleTextAttributes(std::optional<QFont> font, QColor color);
    const std::optional<QFont>& titleFont() const { return titleFont_; }
    // The face of the back button's title (the previous screen's); none keeps the platform's.
    void setBackButtonFont(std::optional<QFont> font);
    const std::optional<QFont>& backButtonFont() const { return backButtonFont_; }
    const QColor& titleColor() const { return titleColor_; }
    void setBackgroundImage(const Image& image);
    void setShadowImage(const Image& image);
    // The height of the status bar area the bar reaches under.
    double topInset() const { return topInset_; }
    void setTopInset(double inset);

    // Shows `top`, with a back button to `previous` (none when null) that runs `back`.
    void setItems(NavigationItem* top, NavigationItem* previous, std::function<void()> back);
    Label* titleLabel() const { return titleLabel_; }
    // The buttons shown now, left to right, the back button first.
    std::vector<Button*> buttons() const;
    // The way back shown now (what Escape presses): the bar's own back button, else the screen's
    // back item, else its system Cancel, else its system Done; none when none of them shows.
    Button* backButton() const { return backButton_ ? backButton_.data() : screenBackButton_.data(); }

protected:
    // Read as it stands: the left items, the title, the right items.
    QWidgetList accessibilityOrder(QWidgetList shown) const override;
    void layoutSubviews() override;
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void tintColorDidChange() override;

private:
    void refresh();
    Button* makeButton(const std::shared_ptr<class BarButtonItem>& item);
    void clearButtons();
    void chooseBackTitle(const QRectF& content);

    QColor barTintColor_;
    bool translucent_ = true;
    BarStyle barStyle_ = BarStyle::Default;
    std::optional<QFont> titleFont_;
    std::optional<QFont> backButtonFont_;
    QColor titleColor_;
    Image backgroundImage_;
    Image shadowImage_;
    bool hasShadowImage_ = false;
    double topInset_ = 0;
    NavigationItem* top_ = nullptr;
    NavigationItem* previous_ = nullptr;
    std::function<void()> back_;
    std::shared_ptr<class BarButtonItem> backItem_;
    QPointer<Button> backButton_;
    QPointer<Button> screenBackButton_;
    QStringList backTitles_;
    Label* titleLabel_;
    QPointer<View> titleView_;
    std::vector<QPointer<View>> left_;
    std::vector<QPointer<View>> right_;
};

}  // namespace tovrin::ui
