%% The rows of the chat server's stores, for the sandbox's check that a server it empties holds
%% nothing of the members it removed, and whether a member's archive holds a message, for the
%% sandbox's check that a history it sends has arrived whole, and the dating of a message the
%% sandbox seeds as written earlier, which the archive then holds as taken at that time. Accounts, rosters, stored messages and archives live in the
%% server's SQLite file, which keeps what the server confirmed through a SIGKILL of its process;
%% sessions live in the database in memory.
-module(mod_sandbox_stores).
-behaviour(gen_mod).

-include("ejabberd_commands.hrl").

-export([start/2, stop/1, reload/3, depends/2, mod_options/1, mod_doc/0]).
-export([stored_rows/1, archived_rows/2, date_archived/2]).

%% The server's own table names; no other name reaches a query.
-define(SQL_TABLES, [<<"users">>, <<"spool">>, <<"archive">>, <<"archive_prefs">>, <<"rosterusers">>,
                     <<"roster_version">>]).

start(_Host, _Opts) ->
    ejabberd_commands:register_commands(commands()),
    ok.

stop(_Host) ->
    ejabberd_commands:unregister_commands(commands()),
    ok.

reload(_Host, _NewOpts, _OldOpts) -> ok.
depends(_Host, _Opts) -> [{mod_http_api, hard}].
mod_options(_Host) -> [].
mod_doc() -> #{desc => ["Counts the rows of the server's stores."]}.

commands() ->
    [#ejabberd_commands{name = stored_rows, tags = [internal],
                        desc = "The rows of one of the server's stores, -1 for an unknown one",
                        module = ?MODULE, function = stored_rows,
                        args = [{table, binary}], result = {rows, integer}},
     #ejabberd_commands{name = archived_rows, tags = [internal],
                        desc = "The rows of a member's archive that name a message id, -1 for a malformed id",
                        module = ?MODULE, function = archived_rows,
                        args = [{user, binary}, {id, binary}], result = {rows, integer}},
     #ejabberd_commands{name = date_archived, tags = [internal],
                        desc = "Dates the archived copies of a message at a time in microseconds; the rows dated, -1 for a malformed id",
                        module = ?MODULE, function = date_archived,
                        args = [{id, binary}, {microseconds, integer}], result = {rows, integer}}].

stored_rows(<<"session">>) ->
    mnesia:table_info(session, size);
stored_rows(Table) ->
    case lists:member(Table, ?SQL_TABLES) of
        true -> sql_rows(Table);
        false -> -1
    end.

sql_rows(Table) ->
    count([<<"SELECT COUNT(*) FROM ">>, Table, <<";">>]).

%% The archived message itself, or a marker naming it, which only follows it. Ids are the clients'
%% and the sandbox's UUIDs; anything else could reach the pattern, so it is refused.
archived_rows(User, Id) ->
    case re:run(Id, <<"^[0-9A-Za-z-]+$">>) of
        nomatch -> -1;
        _ -> count([<<"SELECT COUNT(*) FROM archive WHERE username = '">>, ejabberd_sql:escape(User),
                    <<"' AND xml LIKE '%">>, Id, <<"%';">>])
    end.

%% The message's own copies (its id is in its body, which a marker naming it has none of), in
%% the sender's archive and the recipient's; the archive's result ids are these times.
date_archived(Id, Microseconds) ->
    case re:run(Id, <<"^[0-9A-Za-z-]+$">>) of
        nomatch -> -1;
        _ -> update([<<"UPDATE archive SET timestamp = ">>, integer_to_binary(Microseconds),
                     <<" WHERE txt LIKE '%">>, Id, <<"%';">>])
    end.

update(Query) ->
    [Host | _] = ejabberd_option:hosts(),
    case ejabberd_sql:sql_query(Host, Query) of
        {updated, Rows} -> Rows;
        _ -> -1
    end.

count(Query) ->
    [Host | _] = ejabberd_option:hosts(),
    case ejabberd_sql:sql_query(Host, Query) of
        {selected, _Columns, [[Count]]} -> binary_to_integer(Count);
        {selected, [[Count]]} -> binary_to_integer(Count);
        _ -> -1
    end.
