-- Row-level security: every row read or written belongs to the caller. The database enforces it,
-- so requests without an owner filter (orgs by id, today's entries) see only the caller's rows.
-- No DELETE anywhere: soft-deleted rows stay so that other devices see the flag.
\set ON_ERROR_STOP on

do $$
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
    execute format('alter table public.%I enable row level security', t);
    execute format('create policy sel on public.%I for select to authenticated
                      using (%I = (select auth.uid()))', t, owner_col);
    execute format('create policy ins on public.%I for insert to authenticated
                      with check (%I = (select auth.uid()))', t, owner_col);
    execute format('create policy upd on public.%I for update to authenticated
                      using (%I = (select auth.uid())) with check (%I = (select auth.uid()))',
                   t, owner_col, owner_col);
    -- A hosted project grants everything to the API roles by default; take it back first.
    execute format('revoke all on public.%I from public, anon, authenticated', t);
    execute format('grant select, insert, update on public.%I to authenticated', t);
    execute format('grant select, insert, update on public.%I to service_role', t);
  end loop;
end
$$;

alter table public.org_members enable row level security;
create policy sel on public.org_members for select to authenticated
  using (user_id = (select auth.uid()));

alter table public.orgs enable row level security;
create policy sel on public.orgs for select to authenticated
  using (exists (select 1 from public.org_members m
                 where m.org_id = orgs.id and m.user_id = (select auth.uid())));

-- Workspaces are read-only through the API; renaming goes through rename_org.
revoke all on public.org_members, public.orgs from public, anon, authenticated;
grant select on public.org_members, public.orgs to authenticated;
grant select on public.org_members, public.orgs to service_role;
