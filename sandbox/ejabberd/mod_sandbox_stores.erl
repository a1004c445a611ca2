%% The rows of the chat server's stores, for the sandbox's check that a server it empties holds
%% nothing of the members it removed. Accounts, rosters, stored messages and archives live in the
%% server's SQLite file, which keeps what the server confirmed through a SIGKILL of its process;
%% sessions live in the database in memory.
-module(mod_sandbox_stores).
-behaviour(gen_mod).

-include("ejabberd_commands.hrl").

-export([start/2, stop/1, reload/3, depends/2, mod_options/1, mod_doc/0]).
-export([stored_rows/1]).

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
                        args = [{table, binary}], result = {rows, integer}}].

stored_rows(<<"session">>) ->
    mnesia:table_info(session, size);
stored_rows(Table) ->
    case lists:member(Table, ?SQL_TABLES) of
        true -> sql_rows(Table);
        false -> -1
    end.

sql_rows(Table) ->
    [Host | _] = ejabberd_option:hosts(),
    case ejabberd_sql:sql_query(Host, [<<"SELECT COUNT(*) FROM ">>, Table, <<";">>]) of
        {selected, _Columns, [[Count]]} -> binary_to_integer(Count);
        {selected, [[Count]]} -> binary_to_integer(Count);
        _ -> -1
    end.
