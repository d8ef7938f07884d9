-- Renaming a workspace: the only write path to orgs.
\set ON_ERROR_STOP on

create function public.rename_org(p_org_id uuid, p_name text) returns text
language plpgsql security definer set search_path = '' as $$
declare
  v_uid uuid := auth.uid();
  v_role text;
  v_name text;
begin
  if v_uid is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  select m.role into v_role
    from public.org_members m
   where m.org_id = p_org_id and m.user_id = v_uid;
  if v_role is null or v_role not in ('owner', 'admin') then
    raise exception 'Only an owner or admin can rename it' using errcode = '42501';
  end if;
  v_name := regexp_replace(coalesce(p_name, ''), '^\s+|\s+$', '', 'g');
  if char_length(v_name) < 1 or char_length(v_name) > 60 then
    raise exception 'A workspace name has 1 to 60 characters' using errcode = '22023';
  end if;
  update public.orgs set name = v_name where id = p_org_id returning name into v_name;
  return v_name;
end
$$;

revoke all on function public.rename_org(uuid, text) from public, anon;
grant execute on function public.rename_org(uuid, text) to authenticated;
