#pragma once

#include <memory>

#include "platform/ui/views/View.h"

namespace tovrin {

class Screen;

// A line one device pixel high between the rows of the profile editor, and the top and bottom
// border of its grey section bands. Its width comes from the view that lays it out.
class EditProfileSpacerView : public ui::View {
    Q_OBJECT
public:
    explicit EditProfileSpacerView(QWidget* parent = nullptr);
    explicit EditProfileSpacerView(std::shared_ptr<Screen> screen, QWidget* parent = nullptr);

    // One device pixel of the screen it was made for.
    double lineHeight() const;
    QSizeF intrinsicContentSize() const override { return QSizeF(-1, lineHeight()); }
    QSizeF sizeThatFits(const QSizeF& size) const override { return QSizeF(size.width(), lineHeight()); }

private:
    std::shared_ptr<Screen> screen_;
};

}  // namespace tovrin
