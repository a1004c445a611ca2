#pragma once

#include <QPointer>
#include <QSizeF>

#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/scrolling/CollectionReusableView.h"

namespace tovrin {

// The chat list's header while older messages load: a small white spinner, centred, 5 points from
// the top.
class LoadingMessagesCell : public ui::CollectionReusableView {
    Q_OBJECT
public:
    explicit LoadingMessagesCell(QWidget* parent = nullptr);

    static QString cellIdentifier() { return QStringLiteral("LoadingMessagesCell"); }
    // What a spinner of this style needs, 10 points taller; measured once per process.
    static QSizeF naturalSize();

    ui::ActivityIndicatorView* activityIndicator() const { return activityIndicator_; }

protected:
    void layoutSubviews() override;

private:
    QPointer<ui::ActivityIndicatorView> activityIndicator_;
};

}  // namespace tovrin
