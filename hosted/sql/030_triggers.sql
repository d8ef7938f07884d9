-- Row triggers: the last-writer-wins guard, the change counter, and the personal workspace.
\set ON_ERROR_STOP on

-- Devices upsert unconditionally, so an offline device would otherwise overwrite newer history
-- with the older copy it pushes late. Skipping the row (not raising) lets the rest of the batch in.
create function public.keep_newer_row() returns trigger
language plpgsql set search_path = '' as $$
begin
  if new.updated_at < old.updated_at then
    return null;
  end if;
  return new;
end
$$;

-- The writing transaction's id goes beside the change number, so that a pull can hold back rows
-- that a still-open transaction could yet overtake (080_pull.sql).
create function public.stamp_server_seq() returns trigger
language plpgsql set search_path = '' as $$
begin
  new.server_seq := nextval('public.sync_server_seq');
  new.server_xid := pg_current_xact_id();
  return new;
end
$$;

-- Triggers of one timing fire in name order: the guard ("lww_") runs before the stamp ("seq_"),
-- so a skipped row does not consume a change number.
do $$
declare
  t text;
begin
  foreach t in array array['clients', 'projects', 'focus_templates', 'autostart_rules',
                           'time_entries', 'activity_entries', 'app_icons', 'app_entries',
                           'app_category_map']
  loop
    execute format('create trigger lww_guard before update on public.%I
                      for each row execute function public.keep_newer_row()', t);
  end loop;
  foreach t in array array['profiles', 'onboarding_responses', 'clients', 'projects',
                           'focus_templates', 'autostart_rules', 'time_entries',
                           'activity_entries', 'app_icons', 'app_entries', 'app_category_map',
                           'privacy_consents']
  loop
    execute format('create trigger seq_stamp before insert or update on public.%I
                      for each row execute function public.stamp_server_seq()', t);
  end loop;
end
$$;

-- Every account is a workspace of its own. Disable this trigger to leave new accounts without one.
create function public.create_personal_workspace() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  v_org uuid;
begin
  insert into public.orgs (name, plan) values ('My workspace', 'free') returning id into v_org;
  insert into public.org_members (org_id, user_id, role) values (v_org, new.id, 'owner');
  return new;
end
$$;

create trigger on_auth_user_created after insert on auth.users
  for each row execute function public.create_personal_workspace();

revoke all on function public.keep_newer_row() from public, anon, authenticated;
revoke all on function public.stamp_server_seq() from public, anon, authenticated;
revoke all on function public.create_personal_workspace() from public, anon, authenticated;
