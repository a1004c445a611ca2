#pragma once

namespace tovrin {

// The inbox as the inbox list holds it for deleting conversations. The list's rows offer no
// deletion, so the role has no operation of its own yet: a conversation leaves the list only
// through a deletion that arrives by chat or through a block.
class ConversationDeleter {
public:
    virtual ~ConversationDeleter() = default;
};

}  // namespace tovrin
