%% Makes what the chat server has acknowledged survive its process being killed. Its database
%% keeps the last two seconds of changes in memory before writing them, so a server killed soon
%% after a message would come back without it (or without an account the sandbox just made), which
%% a real service never does. The changes are written out before the server answers an
%% administration request, before it acknowledges a member's stanzas, and before it hands a
%% message to its recipient.
-module(mod_sandbox_durable).
-behaviour(gen_mod).

-export([start/2, stop/1, reload/3, depends/2, mod_options/1, mod_doc/0]).
-export([process/2, c2s_authenticated_packet/2, user_receive_packet/1]).

%% Before the stream management module answers a member's request for an acknowledgement.
-define(ACK_PRIORITY, 40).
%% After the archive and everything else that stores an incoming message.
-define(DELIVERY_PRIORITY, 1000).

start(Host, _Opts) ->
    ejabberd_hooks:add(c2s_authenticated_packet, Host, ?MODULE, c2s_authenticated_packet, ?ACK_PRIORITY),
    ejabberd_hooks:add(user_receive_packet, Host, ?MODULE, user_receive_packet, ?DELIVERY_PRIORITY),
    ok.

stop(Host) ->
    ejabberd_hooks:delete(c2s_authenticated_packet, Host, ?MODULE, c2s_authenticated_packet, ?ACK_PRIORITY),
    ejabberd_hooks:delete(user_receive_packet, Host, ?MODULE, user_receive_packet, ?DELIVERY_PRIORITY),
    ok.

reload(_Host, _NewOpts, _OldOpts) -> ok.
depends(_Host, _Opts) -> [{mod_http_api, hard}].
mod_options(_Host) -> [].
mod_doc() -> #{desc => ["Writes the database out before the server answers or delivers."]}.

%% The administration interface's handler: the stock one, then the changes it made written out.
process(Path, Request) ->
    Answer = mod_http_api:process(Path, Request),
    write_out(),
    Answer.

c2s_authenticated_packet(State, Packet) when element(1, Packet) == sm_r ->
    write_out(),
    State;
c2s_authenticated_packet(State, _Packet) ->
    State.

user_receive_packet({Packet, _State} = Acc) when element(1, Packet) == message ->
    write_out(),
    Acc;
user_receive_packet(Acc) ->
    Acc.

%% Every table of the server logs its changes to this one log before applying them, and the log is
%% read again when the server starts. While the database swaps logs the name is briefly unknown,
%% and closing the old log has written it out already.
write_out() ->
    _ = disk_log:sync(latest_log),
    ok.
