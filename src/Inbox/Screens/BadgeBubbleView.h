#pragma once

#include <QPointer>
#include <QString>
#include <optional>

#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"

namespace tovrin {

// The unread count of an inbox row: a bubble that is a circle for one digit and grows into a pill as
// the number gets longer. Without text it takes no room.
class BadgeBubbleView : public ui::View {
    Q_OBJECT
public:
    explicit BadgeBubbleView(QWidget* parent = nullptr);

    std::optional<QString> badgeText() const;
    void setBadgeText(const std::optional<QString>& text);

    ui::Label* badgeLabel() const { return badgeLabel_; }
    ui::ImageView* badgeImageView() const { return badgeImageView_; }

    // Zero without text; otherwise the label's height plus 2, and as wide as the label plus 8 but
    // never narrower than high.
    QSizeF intrinsicContentSize() const override;
    QSizeF sizeThatFits(const QSizeF&) const override { return intrinsicContentSize(); }

protected:
    void layoutSubviews() override;

private:
    QPointer<ui::Label> badgeLabel_;
    QPointer<ui::ImageView> badgeImageView_;
    bool hasText_ = false;
};

}  // namespace tovrin
