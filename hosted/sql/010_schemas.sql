-- Schemas and the change counter shared by every synced table.
\set ON_ERROR_STOP on

-- Leaderboard and feedback tables live here; only SECURITY DEFINER functions reach them.
create schema if not exists private;
revoke all on schema private from public;
revoke all on schema private from anon, authenticated;

-- One server-assigned change number for every insert and update of a synced row, so that a
-- device can page by what the server saw last, whatever stamp the pushing device wrote. The number
-- alone is no safe cursor (transactions commit in another order than they take numbers); the pull
-- pairs it with the writing transaction's id (080_pull.sql).
create sequence public.sync_server_seq as bigint;
revoke all on sequence public.sync_server_seq from public, anon;
grant usage on sequence public.sync_server_seq to authenticated;
