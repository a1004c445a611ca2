#pragma once

#include <QObject>
#include <vector>

#include "platform/ui/controls/Button.h"

namespace tovrin {

// A check box with a title, made from its nib ("CheckmarkButton"). A tap on the box ticks or
// unticks it; the title does not take touches. It can show an error ground, which ticking ends.
class CheckmarkButton : public ui::Button {
    Q_OBJECT
public:
    // The nib's pictures of the box.
    static constexpr const char* UncheckedImageName = "checkmarkButtonUnchecked";
    static constexpr const char* CheckedImageName = "checkmarkButtonChecked";

    // Lays the button out as its nib does, at that frame, then sets it up.
    explicit CheckmarkButton(const QRectF& frame, QWidget* parent = nullptr);

    // Whether the error ground shows.
    bool showError() const { return showError_; }
    void setShowError(bool show);
    // What the error ground means, said as the box's description while it shows.
    const QString& errorMessage() const { return errorMessage_; }
    void setErrorMessage(const QString& message) { errorMessage_ = message; }

    // A check box, checked while ticked.
    QAccessible::Role accessibilityRole() const override { return QAccessible::CheckBox; }
    QAccessible::State accessibilityState() const override;

    // Only the box, grown by a little on every side.
    bool pointInside(const QPointF& point) const override;

protected:
    void layoutSubviews() override;

private:
    void buttonTapped();
    void markError(bool show);

    bool showError_ = false;
    QString errorMessage_;
    double imageLeftInset_ = 0;
    double titleLeftInset_ = 0;
};

// The nib "CheckmarkButton": one check box, without a title, for its container to hold.
std::vector<ui::View*> checkmarkButtonNib(QObject* owner);

}  // namespace tovrin
