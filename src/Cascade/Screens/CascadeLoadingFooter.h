#pragma once

#include <QPointer>

#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/scrolling/CollectionReusableView.h"

namespace tovrin {

// The footer under a grid while a further page may load: a large white spinner, spinning from the
// start, in its centre.
class CascadeLoadingFooter : public ui::CollectionReusableView {
    Q_OBJECT
public:
    explicit CascadeLoadingFooter(QWidget* parent = nullptr);

    ui::ActivityIndicatorView* activityIndicator() const { return activityIndicator_; }

protected:
    void layoutSubviews() override;

private:
    QPointer<ui::ActivityIndicatorView> activityIndicator_;
};

}  // namespace tovrin
