#pragma once

#include <QString>
#include <memory>

namespace tovrin::ui {
class View;
}

namespace tovrin {

class AccessoryViewHost;

inline const QString ACCESSORYVIEWHOSTKEY = QStringLiteral("ACCESSORYVIEWHOSTKEY");

// The host the view was installed into as an accessory view; null when none, or once it is gone.
std::shared_ptr<AccessoryViewHost> tovrinAccessoryViewHost(const ui::View& view);
void tvr_setAccessoryViewHost(ui::View& view, std::weak_ptr<AccessoryViewHost> host);

}  // namespace tovrin
