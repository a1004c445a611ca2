#pragma once

namespace tovrin {

// Which standing refusals of the service the listeners have been told of, for the whole process:
// many requests meet the same ban or deprecation at once (the sign-in's bootstrap, the chat
// client's server lookups), and the listener is told once per change of state. Main thread only.
class ServiceRefusalState {
public:
    // Whether this refusal is news: true once, until an accepted request ends the state.
    bool noteUserBanned() { return note(isUserBanned_); }
    bool noteClientDeprecated() { return note(isClientDeprecated_); }

    // Any accepted request shows the client is not deprecated; only a signed-in one shows that the
    // member is not banned.
    void noteAcceptedRequest(bool signedIn) {
        isClientDeprecated_ = false;
        if (signedIn) isUserBanned_ = false;
    }

    bool isUserBanned() const { return isUserBanned_; }
    bool isClientDeprecated() const { return isClientDeprecated_; }

private:
    static bool note(bool& state) {
        const bool isNews = !state;
        state = true;
        return isNews;
    }

    bool isUserBanned_ = false;
    bool isClientDeprecated_ = false;
};

}  // namespace tovrin
