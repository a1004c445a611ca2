#pragma once

#include <memory>

#include "sandbox/http/HTTPHost.h"

namespace tovrin::sandbox {

class Sandbox;
struct Member;
struct ServiceContext;

// The admin interface (JSON on loopback, for tests and demos):
//   GET    /admin                                  the hosts, the chat server (with its "processId",
//                                                   0 while it is down) and the demo member
//   POST   /admin/chat-server/start                the chat server again after it was stopped or
//                                                   killed, with its accounts and archives (409 while
//                                                   it runs); answered once it takes connections
//   GET    /admin/members?email=ADDRESS            {"profileId"} of the member with that e-mail
//   GET    /admin/members/ID                       what the service keeps of a member, with the
//                                                   count of own-profile updates it took
//   POST   /admin/members/ID/ban | unban
//   POST   /admin/members/ID/expire-sessions       the member's session tokens stop working
//   POST   /admin/members/ID/about-me              {"aboutMe"}: the member's about-me, of any length
//   POST   /admin/members/ID/chat-disconnect       the chat server ends the member's chat sessions
//   GET    /admin/members/ID/chat-sessions         {"sessions"}: how many the chat server holds now
//   POST   /admin/members/ID/system-messages       {"type", "message", "mediaHash"}
//   POST   /admin/members/ID/messages              {"to", "type": "text"|"image"|"map", "text",
//                                                   "position": false (a "map" without a readable
//                                                   position), "timestamp" (the body's date in
//                                                   milliseconds, as a sender's clock set it; now),
//                                                   "messageId" (a copy under an id sent before; a
//                                                   new one)}
//   POST   /admin/members/ID/carbons               {"to", "text", "timestamp", "messageId"} as for
//                                                   messages: the member's connected programs get
//                                                   the server's copy of that text as the member's
//                                                   other phone sent it ("sent" carbon); the text
//                                                   itself goes to nobody. Answered once the chat
//                                                   server took the copy
//   GET    /admin/members/ID/messages?with=PEER    {"source": "log", "messages": [{"messageId", "from",
//                                                   "to", "type", "body"}]}: the chat messages the chat
//                                                   server took between the two, in order of arrival,
//                                                   from the sandbox's own log ("source"), not from
//                                                   the chat server's archive
//   POST   /admin/members/ID/history               {"with", "count"}: the two exchange that many
//                                                   texts in turn, answered once all are sent
//   POST   /admin/members/ID/conversations        {"count"}: that many members who have exchanged
//                                                   nothing with the member each send it one text,
//                                                   answered once all are sent (400 when the world
//                                                   has too few)
//   POST   /admin/client-deprecated                {"deprecated": true|false}
//   POST   /admin/ads                              {"enabled": true|false}: the bootstrap's "adsEnabled"
//   GET    /admin/collector/batches                {"batches": [...]}: what the collector received
//   POST   /admin/server-errors                    {"method", "path", "status", "count"}
//   DELETE /admin/server-errors
//   POST   /admin/held-answers                     {"method", "path", "count" (1), "status" (0),
//                                                   "late" (0)}: the web and upload hosts keep the
//                                                   next such requests back, undone and unanswered;
//                                                   with a "status" (400-599) the release answers
//                                                   them with that error, still undone; with "late"
//                                                   (seconds, up to 600) they are done as they come
//                                                   and each answered that much later, unreleased
//                                                   (an answer slow on its way)
//   GET    /admin/held-answers                     {"kept"}: how many requests are kept back
//   POST   /admin/held-answers/release             does and answers them, in the order they came
//   POST   /admin/certificate                      {"matching": true|false} (secure hosts)
//   POST   /admin/photos/HASH/approve | reject
//   POST   /admin/broadcasts                       {"title", "body", "actionTitle", "dismissTitle",
//                                                   "url", "expiresIn" (seconds)}
//   POST   /admin/managed-fields                   {"fields": {list: [{"fieldId", "name"}, …]}}: what
//                                                   "/v3/managed-fields" serves, as given
//   DELETE /admin/managed-fields                   the standard lists again
//   POST   /admin/reset                            {"seed"}: a new world, an empty chat server
//                                                   and the standard lists
class AdminEndpoints {
public:
    static void install(HTTPHost& host, const std::weak_ptr<Sandbox>& sandbox,
                        const std::shared_ptr<ServiceContext>& context);

private:
    using MemberAction = std::function<HTTPReply(Member&, const HTTPRequest&)>;

    static void installMemberActions(HTTPHost& host, const std::weak_ptr<Sandbox>& sandbox,
                                     const std::shared_ptr<ServiceContext>& context);
    static void installServiceSwitches(HTTPHost& host, const std::weak_ptr<Sandbox>& sandbox,
                                       const std::shared_ptr<ServiceContext>& context);
    static HTTPHost::Handler forMember(const std::shared_ptr<ServiceContext>& context, MemberAction action);
    static HTTPReply overview(Sandbox& sandbox);
    static HTTPReply memberState(ServiceContext& context, const Member& member);
    static HTTPReply ban(ServiceContext& context, Member& member, bool banned);
    static HTTPReply sendMessage(Sandbox& sandbox, Member& member, const HTTPRequest& request);
    static HTTPReply addBroadcast(ServiceContext& context, const HTTPRequest& request);
};

}  // namespace tovrin::sandbox
