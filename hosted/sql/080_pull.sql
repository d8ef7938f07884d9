-- The pull: one function per synced table that pages by the server's own stamps and never hands
-- out a row that a still-open transaction could yet overtake.
--
--   select * from public.pull_time_entries(p_after_xid => '0', p_after_seq => 0, p_limit => 200);
--   client.rpc('pull_time_entries', { p_after_xid: '0', p_after_seq: 0, p_limit: 200 })
--
-- pull_<table>(p_after_xid xid8 = '0', p_after_seq bigint = 0, p_limit integer = 200) answers the
-- caller's rows (it runs as the caller, so row-level security applies) that come after the cursor
-- in (server_xid, server_seq) order, ordered that way, at most p_limit (1 to 1000) of them. The
-- next cursor is the last row's (server_xid, server_seq); server_xid travels as a decimal string.
-- Start from ('0', 0); a page shorter than p_limit means caught up for now. A row written again
-- (soft deletes too) gets a new pair and comes again.
--
-- Why a pair: numbers are taken while a transaction runs, and transactions commit in another
-- order. Only rows whose transaction id is below the oldest transaction still running (the
-- snapshot's xmin) are handed out, and every transaction that commits later has an id at or above
-- it, so its rows sort after everything already pulled. server_seq alone would not do: a
-- transaction that got its id first can take numbers after a younger one did, and commit first.
-- An open writer delays the pull of later rows until it ends; it never makes them lost.
--
-- The functions stay plain SQL, stable and without SET clauses so the planner inlines them and the
-- owner's cursor index serves them like a direct table read.
\set ON_ERROR_STOP on

do $do$
declare
  t text;
  owner_col text;
begin
  foreach t in array array['profiles', 'onboarding_responses', 'clients', 'projects',
                           'focus_templates', 'autostart_rules', 'time_entries',
                           'activity_entries', 'app_icons', 'app_entries', 'app_category_map',
                           'privacy_consents']
  loop
    owner_col := case when t = 'profiles' then 'auth_user_id' else 'user_id' end;
    execute format('create index %I on public.%I (%I, server_xid, server_seq)',
                   t || '_cursor_idx', t, owner_col);
    execute format(
      $f$create function public.%I(p_after_xid xid8 default '0', p_after_seq bigint default 0,
                                    p_limit integer default 200)
         returns setof public.%I language sql stable as $b$
           select r.* from public.%I r
            where (r.server_xid, r.server_seq) > (p_after_xid, p_after_seq)
              and r.server_xid < pg_catalog.pg_snapshot_xmin(pg_catalog.pg_current_snapshot())
            order by r.server_xid, r.server_seq
            limit least(greatest(coalesce(p_limit, 200), 1), 1000)
         $b$$f$,
      'pull_' || t, t, t);
    execute format('revoke all on function public.%I(xid8, bigint, integer) from public, anon',
                   'pull_' || t);
    execute format('grant execute on function public.%I(xid8, bigint, integer) to authenticated, service_role',
                   'pull_' || t);
  end loop;
end
$do$;
