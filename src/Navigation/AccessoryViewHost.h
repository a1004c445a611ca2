#pragma once

namespace tovrin::ui {
class View;
}

namespace tovrin {

// The screen a tab's accessory view was installed into.
class AccessoryViewHost {
public:
    virtual ~AccessoryViewHost() = default;
    // Yes paints the host's bar black, no gives it back its see-through dark.
    virtual void setPresentationMode(bool presentationMode) = 0;
    virtual ui::View* accessoryHostView() = 0;
};

}  // namespace tovrin
