#pragma once

#include <QStringList>

namespace tovrin {

class MyImagesViewController;

// The chat input bar: the member sends the photos selected in the pane.
class MyImagesViewControllerDelegate {
public:
    virtual ~MyImagesViewControllerDelegate() = default;
    virtual void myImagesViewControllerDidSelectImageHashes(MyImagesViewController& myImagesViewController,
                                                            const QStringList& imageHashes) = 0;
};

}  // namespace tovrin
