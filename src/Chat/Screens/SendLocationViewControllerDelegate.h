#pragma once

#include "platform/foundation/Coordinate.h"

namespace tovrin {

class SendLocationViewController;

// The chat input bar: the member sends their own position, the map's latest fix.
class SendLocationViewControllerDelegate {
public:
    virtual ~SendLocationViewControllerDelegate() = default;
    virtual void sendLocationViewControllerDidSelectLocation(
        SendLocationViewController& sendLocationViewController, const Coordinate& location) = 0;
};

}  // namespace tovrin
