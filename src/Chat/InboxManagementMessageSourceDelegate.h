#pragma once

namespace tovrin {

class InboxManagementMessageSource;

// Told when a message arrives that the member is not looking at; the root tab bar shows the
// inbox tab's new-message indicator.
class InboxManagementMessageSourceDelegate {
public:
    virtual ~InboxManagementMessageSourceDelegate() = default;
    virtual void inboxManagementMessageSourceDidReceiveNewMessage(InboxManagementMessageSource& source) = 0;
};

}  // namespace tovrin
