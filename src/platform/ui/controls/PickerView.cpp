/*
 * Lays out one wheel per component, each a scroll view of rows whose insets let any row rest in
 * the middle band, and reports the row a wheel settles on. The data source gives the component and
 * row counts; the delegate gives heights, widths, titles, row views and hears each selection.
 * reloadAllComponents adds or deletes wheels, lays them out, then reloads each one. A wheel
 * settles after a tap, a drag, a throw or a key step, tells the picker through wheelDidSettle and
 * then announces the new title. Row views are tiled from a pool of hidden ones as the offset
 * changes.
 */
#include "platform/ui/controls/PickerView.h"

#include <QKeyEvent>
#include <QPainter>
#include <cmath>
#include <map>
#include <utility>

#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Label.h"

namespace tovrin::ui {
namespace {

// A flick glides as a scroll view's throw does, but no faster than this (points per second): a
// quick flick turns the wheel about a dozen rows, as a phone's does.
constexpr double MaximumThrowSpeed = 450;

}  // namespace

// One component: a scroll view of rows that rests with a row in the middle.
class PickerView::Wheel : public ScrollView {
public:
    // The wheel holds the settler in settler_, and the settler reaches back through a QPointer, so
    // it does nothing once the wheel is gone.
    Wheel(PickerView* picker, int component)
        : ScrollView(picker),
          picker_(picker),
          component_(component),
          settler_(std::make_shared<Settler>(this)) {
        setDelegate(settler_);
        setShowsVerticalScrollIndicator(false);
        setAlwaysBounceVertical(true);
        setScrollsToTop(false);
        setMaximumThrowSpeed(MaximumThrowSpeed);
        // For example, component 1 is identified as PickerComponent1.
        setAccessibilityIdentifier(QStringLiteral("PickerComponent%1").arg(component));
    }

    int component() const { return component_; }
    int rows() const { return rows_; }
    double rowHeight() const { return rowHeight_; }

    // The previous row is read with the old row count and insets, then clamped into the new range:
    // row 7 with 5 new rows selects row 4. A negative row count becomes 0, and with no delegate
    // the row height is 32. Setting heardTitle_ to the current title keeps the reload itself from
    // being announced.
    void reload() {
        auto source = picker_->dataSource();
        auto delegate = picker_->delegate();
        const int previous = selectedRow();
        rows_ = source ? std::max(0, source->numberOfRowsInComponent(*picker_, component_)) : 0;
        rowHeight_ = delegate ? delegate->rowHeightForComponent(*picker_, component_) : 32;
        if (delegate) {
            if (auto label = delegate->accessibilityLabelForComponent(*picker_, component_))
                setAccessibilityLabel(*label);
            if (auto hint = delegate->accessibilityHintForComponent(*picker_, component_))
                setAccessibleDescription(*hint);
        }
        // Shown views go back to the pool hidden before shown_ is cleared, so tile can reuse them
        // instead of leaving stale rows on screen.
        for (auto& [row, view] : shown_) {
            if (view) pool_.push_back(view);
            if (view) view->hide();
        }
        shown_.clear();
        setContentSize(QSizeF(bounds().width(), rows_ * rowHeight_));
        centreInsets();
        select(std::clamp(previous, 0, std::max(0, rows_ - 1)), false);
        heardTitle_ = rowTitle(selectedRow());
        tile();
    }

    // The top inset puts row 0 in the middle at offset -inset, so offset plus inset over the row
    // height, rounded, is the middle row. With height 32 and inset 92, offset 0 gives 92/32 =
    // 2.875, which is row 3.
    int selectedRow() const { return rowAt(contentOffset().y()); }
    int rowAt(double offset) const {
        if (rows_ == 0) return 0;
        return std::clamp(int(std::lround((offset + contentInset().top) / rowHeight_)), 0, rows_ - 1);
    }
    // The inverse of rowAt: row 3 gives 96 - 92 = 4, and rowAt(4) gives 3 again.
    double rowOffset(int row) const { return (rows_ == 0 ? 0 : row) * rowHeight_ - contentInset().top; }

    // An empty wheel rests at its top, so that rows loaded later start from the first.
    void select(int row, bool animated) { setContentOffset(QPointF(0, rowOffset(row)), animated); }

    View* viewForRow(int row) const {
        auto found = shown_.find(row);
        return found == shown_.end() ? nullptr : found->second.data();
    }

    // A tap during a drag or a glide is ignored, since the settler ends those. floor over the row
    // height gives the tapped row, and a tap in the insets beyond the rows selects nothing.
    void touchesEnded(const Touches& touches) override {
        if (isDragging() || isDecelerating()) return;
        const int row = int(std::floor(touches.front().locationInView(this).y() / rowHeight_));
        if (row < 0 || row >= rows_) return;
        select(row, true);
        settled(row);
    }

    void settle() {
        const int row = selectedRow();
        select(row, true);
        settled(row);
    }

    // Tells assistive technology of the row now selected, when its title changed.
    void announceRow(int row) {
        // The QPointer skips the second announcement if the wheel no longer exists after the
        // first.
        const QString title = rowTitle(row);
        if (title == heardTitle_) return;
        const QString before = std::exchange(heardTitle_, title);
        QPointer<Wheel> self(this);
        accessibility::announceValue(this, title);
        if (self) accessibility::announceTextReplaced(this, before, title);
    }

    // A spin box whose value (and text) is the selected row's title; a step turns it one row, as a tap on the
    // next row would.
    QAccessible::Role accessibilityRole() const override { return QAccessible::SpinBox; }
    bool isAccessibilityElement() const override { return true; }
    QString accessibilityValue() const override { return rowTitle(selectedRow()); }
    void accessibilityIncrement() override { step(1); }
    void accessibilityDecrement() override { step(-1); }

protected:
    // Focused, beside the arrows' one row: Page Up and Down turn it by the rows in sight but one, Home
    // and End to its first and last, as a slider's keys do.
    void keyPressEvent(QKeyEvent* event) override {
        // With height 216 and rows of 32, a page is 6 - 1 = 5 rows; a page is never less than 1.
        // Page Up moves the delta forward and Page Down back; Home and End deltas reach rows 0 and
        // rows_ - 1.
        const int page = std::max(1, int(bounds().height() / rowHeight_) - 1);
        std::optional<int> delta;
        switch (event->key()) {
            case Qt::Key_PageUp:
                delta = page;
                break;
            case Qt::Key_PageDown:
                delta = -page;
                break;
            case Qt::Key_Home:
                delta = -selectedRow();
                break;
            case Qt::Key_End:
                delta = rows_ - 1 - selectedRow();
                break;
            default:
                break;
        }
        // Other keys, an unfocused wheel, or any modifier fall through to the scroll view.
        if (!delta || !hasFocus() || event->modifiers() != Qt::NoModifier) {
            ScrollView::keyPressEvent(event);
            return;
        }
        step(*delta);
        event->accept();
    }
    // The row is read before centreInsets, because rowAt depends on the top inset. It is
    // reselected only when the inset really moved and no hand or glide is moving the wheel, so a
    // drag is not cut short.
    void layoutSubviews() override {
        setContentSize(QSizeF(bounds().width(), rows_ * rowHeight_));
        // A new height moves the middle: the wheel stays on its row.
        const int row = selectedRow();
        const double top = contentInset().top;
        centreInsets();
        if (contentInset().top != top && !isDragging() && !isDecelerating()) select(row, false);
        tile();
        ScrollView::layoutSubviews();
    }
    void contentOffsetDidChange() override { tile(); }

private:
    // Settles the wheel on a row when the hand or the throw stops.
    struct Settler : ScrollViewDelegate {
        explicit Settler(Wheel* wheel) : wheel(wheel) {}
        // A throw ends on a row, so the glide itself lands there.
        void scrollViewWillEndDragging(ScrollView&, const QPointF&, QPointF& target) override {
            if (wheel) target.setY(wheel->rowOffset(wheel->rowAt(target.y())));
        }
        // With a glide to come, settling waits for scrollViewDidEndDecelerating.
        void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) override {
            if (!willDecelerate && wheel) wheel->settle();
        }
        void scrollViewDidEndDecelerating(ScrollView&) override {
            if (wheel) wheel->settle();
        }
        QPointer<Wheel> wheel;
    };

    // A plain title comes first, then the attributed title's text, then the shown view's label.
    // The result is empty with no rows, no delegate, or a row that has no view.
    QString rowTitle(int row) const {
        if (rows_ == 0) return {};
        auto delegate = picker_->delegate();
        if (!delegate) return {};
        if (auto title = delegate->titleForRow(*picker_, row, component_)) return *title;
        if (auto title = delegate->attributedTitleForRow(*picker_, row, component_)) return title->string();
        View* view = viewForRow(row);
        return view ? view->accessibilityLabel() : QString();
    }

    // The delegate hears first; the QPointer skips the announcement if the wheel no longer exists
    // after the delegate returns.
    void settled(int row) {
        QPointer<Wheel> self(this);
        picker_->wheelDidSettle(component_, row);
        if (self) announceRow(row);
    }

    // At either end the clamped row equals the current one, so no repeated callback or
    // announcement follows.
    void step(int delta) {
        if (rows_ == 0) return;
        const int row = std::clamp(selectedRow() + delta, 0, rows_ - 1);
        if (row == selectedRow()) return;
        select(row, false);
        settled(row);
    }

    // The margin lets the first and last rows reach the middle: a height of 216 with rows of 32
    // gives 92. A view shorter than a row gets no margin.
    void centreInsets() {
        const double margin = std::max(0.0, (bounds().height() - rowHeight_) / 2);
        setContentInset(EdgeInsets{margin, 0, margin, 0});
    }

    // The rows from first to last are those that overlap the bounds. Entries outside that range,
    // or whose view was destroyed, leave shown_, and live views are hidden and pooled. Missing
    // rows are then made, and every row in range gets its frame and fade.
    void tile() {
        if (rows_ == 0) return;
        const QRectF visible = bounds();
        const int first = std::max(0, int(std::floor(visible.top() / rowHeight_)));
        const int last = std::min(rows_ - 1, int(std::floor(visible.bottom() / rowHeight_)));
        for (auto it = shown_.begin(); it != shown_.end();) {
            if (it->first >= first && it->first <= last && it->second) {
                ++it;
                continue;
            }
            if (it->second) {
                it->second->hide();
                pool_.push_back(it->second);
            }
            it = shown_.erase(it);
        }
        const double middle = visible.center().y();
        for (int row = first; row <= last; ++row) {
            View* view = viewForRow(row);
            if (!view) view = makeRow(row);
            if (!view) continue;
            const QRectF frame(0, row * rowHeight_, visible.width(), rowHeight_);
            view->setFrame(frame);
            // Rows further from the middle fade, as on a turning wheel.
            const double distance =
                std::abs(frame.center().y() - middle) / std::max(1.0, visible.height() / 2);
            // A row half the height away from the middle gets 1 - 0.7 = 0.3, and no row goes below
            // 0.2.
            view->setAlpha(std::clamp(1.0 - distance * 0.7, 0.2, 1.0));
        }
    }

    View* makeRow(int row) {
        auto delegate = picker_->delegate();
        View* reusing = nullptr;
        // Pool entries whose view was destroyed are skipped, so reusing is the last live pooled
        // view or null.
        while (!pool_.empty() && !reusing) {
            reusing = pool_.back();
            pool_.pop_back();
        }
        // The delegate may fill the pooled view or return another one; a pooled view it did not
        // return is deleted.
        View* view = delegate ? delegate->viewForRow(*picker_, row, component_, reusing) : nullptr;
        if (!view) {
            // Without a delegate view, a pooled Label is reused; anything else pooled is deleted
            // and a new label is made. An attributed title wins over a plain one, and with neither
            // the label shows "?".
            auto* label = qobject_cast<Label*>(reusing);
            if (!label) {
                delete reusing;
                label = new Label();
                label->setFont(Font::systemFont(21));
                label->setTextAlignment(Qt::AlignCenter);
            }
            if (auto attributed =
                    delegate ? delegate->attributedTitleForRow(*picker_, row, component_) : std::nullopt) {
                label->setAttributedText(*attributed);
            } else {
                label->setText((delegate ? delegate->titleForRow(*picker_, row, component_) : std::nullopt)
                                   .value_or(QStringLiteral("?")));
            }
            view = label;
        } else if (reusing && reusing != view) {
            delete reusing;
        }
        // Row views take no input, so touches reach the wheel's own tap handling.
        view->setUserInteractionEnabled(false);
        addSubview(view);
        view->show();
        shown_[row] = view;
        return view;
    }

    PickerView* picker_;
    int component_;
    int rows_ = 0;
    double rowHeight_ = 32;
    std::shared_ptr<Settler> settler_;
    QString heardTitle_;
    // shown_ maps row indexes to their views; pool_ holds hidden views waiting to be reused.
    std::map<int, QPointer<View>> shown_;
    std::vector<QPointer<View>> pool_;
};

PickerView::PickerView(QWidget* parent) : View(parent) {
    setFrame(QRectF(QPointF(0, 0), intrinsicContentSize()));
    setBackgroundColor(Qt::white);
}

PickerView::~PickerView() = default;

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    reloadAllComponents();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> delegate) {
    delegate_ = std::move(delegate);
    reloadAllComponents();
}

PickerView::Wheel* PickerView::wheel(int component) const {
    return component >= 0 && component < int(wheels_.size()) ? wheels_[size_t(component)].data() : nullptr;
}

int PickerView::numberOfRowsInComponent(int component) const {
    auto* found = wheel(component);
    return found ? found->rows() : 0;
}

// Extra wheels are deleted from the end; new ones take the next index. Layout runs before each
// reload so that every wheel has its bounds when its insets and rows are computed.
void PickerView::reloadAllComponents() {
    auto source = dataSource_.lock();
    const int components = source ? std::max(0, source->numberOfComponents(*this)) : 0;
    while (int(wheels_.size()) > components) {
        delete wheels_.back().data();
        wheels_.pop_back();
    }
    while (int(wheels_.size()) < components) {
        auto* added = new Wheel(this, int(wheels_.size()));
        addSubview(added);
        wheels_.push_back(added);
    }
    layoutSubviews();
    for (auto& each : wheels_) each->reload();
}

void PickerView::reloadComponent(int component) {
    if (auto* found = wheel(component)) found->reload();
}

// The row is clamped and announced, but the delegate's didSelectRow is not called.
void PickerView::selectRow(int row, int component, bool animated) {
    auto* found = wheel(component);
    if (!found) return;
    const int target = std::clamp(row, 0, std::max(0, found->rows() - 1));
    found->select(target, animated);
    found->announceRow(target);
}

int PickerView::selectedRowInComponent(int component) const {
    auto* found = wheel(component);
    // The result is -1 for an unknown component or a wheel with no rows.
    return found && found->rows() > 0 ? found->selectedRow() : -1;
}

View* PickerView::viewForRow(int row, int component) const {
    auto* found = wheel(component);
    return found ? found->viewForRow(row) : nullptr;
}

void PickerView::wheelDidSettle(int component, int row) {
    if (auto delegate = delegate_.lock()) delegate->didSelectRow(*this, row, component);
}

QSizeF PickerView::sizeThatFits(const QSizeF& size) const {
    return QSizeF(size.width() > 0 ? size.width() : 320, 216);
}

// Delegate widths are fixed; components without a width share what is left equally. With a total
// of 320 and widths 100, none and none, the two free wheels get 110 each from x = 0. When every
// width is fixed, the group is centred: 100 and 100 start at x = 60.
void PickerView::layoutSubviews() {
    if (wheels_.empty()) return;
    auto delegate = delegate_.lock();
    const double total = bounds().width();
    std::vector<double> widths;
    double fixed = 0;
    int flexible = 0;
    for (size_t component = 0; component < wheels_.size(); ++component) {
        auto width = delegate ? delegate->widthForComponent(*this, int(component)) : std::nullopt;
        // -1 marks a component with no width of its own.
        widths.push_back(width.value_or(-1));
        if (width) {
            fixed += *width;
        } else {
            ++flexible;
        }
    }
    const double share = flexible ? std::max(0.0, total - fixed) / flexible : 0;
    double x = flexible ? 0 : (total - fixed) / 2;
    for (size_t component = 0; component < wheels_.size(); ++component) {
        const double width = widths[component] >= 0 ? widths[component] : share;
        if (wheels_[component]) wheels_[component]->setFrame(QRectF(x, 0, width, bounds().height()));
        x += width;
    }
}

void PickerView::drawRect(QPainter& painter, const QRectF& rect) {
    // The selection band across the middle.
    const double rowHeight = wheels_.empty() || !wheels_.front() ? 32 : wheels_.front()->rowHeight();
    const double top = rect.center().y() - rowHeight / 2;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawLine(QPointF(rect.left(), top), QPointF(rect.right(), top));
    painter.drawLine(QPointF(rect.left(), top + rowHeight), QPointF(rect.right(), top + rowHeight));
}

}  // namespace tovrin::ui
