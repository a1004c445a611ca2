#pragma once

#include <memory>

#include "Chat/Screens/SavedPhrasesHeaderViewDelegate.h"
#include "platform/ui/scrolling/CollectionReusableView.h"

namespace tovrin {

namespace ui {
class Button;
}

// Above the first phrase: the edit button, centred on a thin line at the bottom, the part that
// shows at opening.
class SavedPhrasesHeaderView : public ui::CollectionReusableView {
    Q_OBJECT
public:
    static const QString ReuseIdentifier;
    static constexpr double Height = 44;

    explicit SavedPhrasesHeaderView(QWidget* parent = nullptr);

    std::shared_ptr<SavedPhrasesHeaderViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SavedPhrasesHeaderViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    ui::Button* editSavedPhrasesButton() const { return editSavedPhrasesButton_; }

    void editButtonTapped();

protected:
    void layoutSubviews() override;
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    std::weak_ptr<SavedPhrasesHeaderViewDelegate> delegate_;
    ui::Button* editSavedPhrasesButton_;
};

}  // namespace tovrin
