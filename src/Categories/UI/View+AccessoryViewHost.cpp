/*
 * Stores a view's accessory host as a dynamic property under ACCESSORYVIEWHOSTKEY, holding a weak
 * reference so the view does not keep the host alive.
 */
#include "Categories/UI/View+AccessoryViewHost.h"

#include <QVariant>

#include "Navigation/AccessoryViewHost.h"
#include "platform/ui/views/View.h"

namespace tovrin {

// What the view keeps: the host may go first.
struct AccessoryViewHostReference {
    std::weak_ptr<AccessoryViewHost> host;
};

std::shared_ptr<AccessoryViewHost> tovrinAccessoryViewHost(const ui::View& view) {
    const QVariant value = view.property(ACCESSORYVIEWHOSTKEY.toUtf8().constData());
    // An unset property gives an invalid variant, so the result is null.
    if (!value.canConvert<AccessoryViewHostReference>()) return nullptr;
    return value.value<AccessoryViewHostReference>().host.lock();
}

void tvr_setAccessoryViewHost(ui::View& view, std::weak_ptr<AccessoryViewHost> host) {
    // Setting again replaces the previous host.
    view.setProperty(ACCESSORYVIEWHOSTKEY.toUtf8().constData(),
                     QVariant::fromValue(AccessoryViewHostReference{std::move(host)}));
}

}  // namespace tovrin
