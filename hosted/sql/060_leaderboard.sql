-- The weekly leaderboard: private tables behind six SECURITY DEFINER functions. Answers carry an
-- opaque row key per name, never a user id or an e-mail address.
\set ON_ERROR_STOP on

create table private.lb_members (
  user_id uuid primary key references auth.users (id) on delete cascade,
  display_name text not null,
  country text,
  row_key uuid not null unique,
  joined_at timestamptz not null default now(),
  name_changed_at timestamptz
);

create table private.lb_weeks (
  user_id uuid not null references auth.users (id) on delete cascade,
  week date not null,
  active_minutes integer not null,
  days_counted integer not null,
  submitted_at timestamptz not null default now(),
  primary key (user_id, week)
);
create index lb_weeks_week_idx on private.lb_weeks (week, active_minutes desc);

create table private.lb_reports (
  reporter_id uuid not null references auth.users (id) on delete cascade,
  target_id uuid not null references auth.users (id) on delete cascade,
  row_key uuid not null,
  created_at timestamptz not null default now(),
  primary key (reporter_id, row_key)
);
create index lb_reports_key_idx on private.lb_reports (row_key);

-- The next two outlive a leave: leaving neither lifts a hide nor resets the rename cooldown.
create table private.lb_moderation (
  user_id uuid primary key references auth.users (id) on delete cascade,
  reason text not null check (reason in ('moderator', 'reports')),
  created_at timestamptz not null default now()
);

create table private.lb_name_log (
  user_id uuid primary key references auth.users (id) on delete cascade,
  last_name text not null,
  last_change_at timestamptz
);

revoke all on all tables in schema private from public, anon, authenticated;

create function private.lb_country_codes() returns text[]
language sql immutable set search_path = '' as $$
  select array['AD','AE','AF','AG','AI','AL','AM','AO','AQ','AR','AS','AT','AU','AW','AX','AZ',
    'BA','BB','BD','BE','BF','BG','BH','BI','BJ','BL','BM','BN','BO','BQ','BR','BS','BT','BV','BW',
    'BY','BZ','CA','CC','CD','CF','CG','CH','CI','CK','CL','CM','CN','CO','CR','CU','CV','CW','CX',
    'CY','CZ','DE','DJ','DK','DM','DO','DZ','EC','EE','EG','EH','ER','ES','ET','FI','FJ','FK','FM',
    'FO','FR','GA','GB','GD','GE','GF','GG','GH','GI','GL','GM','GN','GP','GQ','GR','GS','GT','GU',
    'GW','GY','HK','HM','HN','HR','HT','HU','ID','IE','IL','IM','IN','IO','IQ','IR','IS','IT','JE',
    'JM','JO','JP','KE','KG','KH','KI','KM','KN','KP','KR','KW','KY','KZ','LA','LB','LC','LI','LK',
    'LR','LS','LT','LU','LV','LY','MA','MC','MD','ME','MF','MG','MH','MK','ML','MM','MN','MO','MP',
    'MQ','MR','MS','MT','MU','MV','MW','MX','MY','MZ','NA','NC','NE','NF','NG','NI','NL','NO','NP',
    'NR','NU','NZ','OM','PA','PE','PF','PG','PH','PK','PL','PM','PN','PR','PS','PT','PW','PY','QA',
    'RE','RO','RS','RU','RW','SA','SB','SC','SD','SE','SG','SH','SI','SJ','SK','SL','SM','SN','SO',
    'SR','SS','ST','SV','SX','SY','SZ','TC','TD','TF','TG','TH','TJ','TK','TL','TM','TN','TO','TR',
    'TT','TV','TW','TZ','UA','UG','UM','US','UY','UZ','VA','VC','VE','VG','VI','VN','VU','WF','WS',
    'YE','YT','ZA','ZM','ZW']
$$;

-- The client's name rules, again: white-space runs become one space, the ends are trimmed, and
-- control or invisible characters, lengths outside 2..24 and names with fewer than two letters or
-- digits are refused.
create function private.lb_clean_name(p_name text) returns text
language plpgsql immutable set search_path = '' as $$
declare
  v text;
begin
  v := regexp_replace(coalesce(p_name, ''),
         '[\t\n\u000B\f\r \u0085\u00A0\u1680\u2000-\u200A\u2028\u2029\u202F\u205F\u3000]+', ' ', 'g');
  v := regexp_replace(v, '^ | $', '', 'g');
  if v ~ '[\u0001-\u001F\u007F-\u009F]' then
    raise exception 'Use letters, numbers and spaces.' using errcode = '22023';
  end if;
  if v ~ '[\u00AD\u115F\u1160\u200B\u200C\u200E\u200F\u202A-\u202E\u2060-\u2064\u2066-\u2069\u3164\uFEFF\uFFA0]' then
    raise exception 'The name has a hidden character. Type it again.' using errcode = '22023';
  end if;
  if char_length(v) < 2 then
    raise exception 'Use at least 2 characters.' using errcode = '22023';
  end if;
  if char_length(v) > 24 then
    raise exception 'Use at most 24 characters.' using errcode = '22023';
  end if;
  if (select count(*) from regexp_matches(v, '[[:alnum:]]', 'g')) < 2 then
    raise exception 'Use at least 2 letters or numbers.' using errcode = '22023';
  end if;
  return v;
end
$$;

-- Everyone who would be ranked for a week: joined, not hidden, some time.
create function private.lb_board(p_week date, p_me uuid)
returns table (user_id uuid, row_key text, rank integer, tied boolean, display_name text,
               country text, active_minutes integer, days_counted integer, is_me boolean)
language sql stable set search_path = '' as $$
  select b.user_id, b.row_key, (rank() over (order by b.active_minutes desc))::integer,
         count(*) over (partition by b.active_minutes) > 1,
         b.display_name, b.country, b.active_minutes, b.days_counted, b.user_id = p_me
    from (select m.user_id, m.row_key::text as row_key, m.display_name, m.country,
                 w.active_minutes, w.days_counted
            from private.lb_members m
            join private.lb_weeks w on w.user_id = m.user_id and w.week = p_week
           where w.active_minutes > 0
             and not exists (select 1 from private.lb_moderation h where h.user_id = m.user_id)) b
$$;

create function public.leaderboard_join(p_name text, p_country text) returns boolean
language plpgsql security definer set search_path = '' as $$
declare
  v_uid uuid := auth.uid();
  v_name text;
  v_country text;
  v_log private.lb_name_log%rowtype;
  v_member private.lb_members%rowtype;
  v_changed boolean;
begin
  if v_uid is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  v_name := private.lb_clean_name(p_name);
  v_country := nullif(btrim(coalesce(p_country, '')), '');
  if v_country is not null and not (v_country = any (private.lb_country_codes())) then
    raise exception 'Unknown country code' using errcode = '22023';
  end if;

  select * into v_member from private.lb_members where user_id = v_uid for update;
  select * into v_log from private.lb_name_log where user_id = v_uid for update;

  -- A change is a name other than the last one this person used, joined or not.
  v_changed := coalesce(v_member.display_name, v_log.last_name) is distinct from v_name
               and coalesce(v_member.display_name, v_log.last_name) is not null;
  if v_changed and v_log.last_change_at is not null
     and v_log.last_change_at > now() - interval '24 hours' then
    raise exception 'You can change your name once a day' using errcode = '22023';
  end if;

  if v_member.user_id is null then
    insert into private.lb_members (user_id, display_name, country, row_key, name_changed_at)
    values (v_uid, v_name, v_country, gen_random_uuid(), case when v_changed then now() end);
  elsif v_changed then
    update private.lb_members
       set display_name = v_name, country = v_country, row_key = gen_random_uuid(),
           name_changed_at = now()
     where user_id = v_uid;
  else
    update private.lb_members set country = v_country where user_id = v_uid;
  end if;

  insert into private.lb_name_log (user_id, last_name, last_change_at)
  values (v_uid, v_name, case when v_changed then now() end)
  on conflict (user_id) do update
    set last_name = excluded.last_name,
        last_change_at = case when v_changed then now() else private.lb_name_log.last_change_at end;
  return true;
end
$$;

create function public.leaderboard_leave() returns boolean
language plpgsql security definer set search_path = '' as $$
declare
  v_uid uuid := auth.uid();
begin
  if v_uid is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  delete from private.lb_weeks where user_id = v_uid;
  delete from private.lb_members where user_id = v_uid;
  return found;
end
$$;

create function public.leaderboard_submit(p_week date, p_minutes integer, p_days integer)
returns boolean
language plpgsql security definer set search_path = '' as $$
declare
  v_uid uuid := auth.uid();
  v_today date := (now() at time zone 'UTC')::date;
begin
  if v_uid is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  if p_days is null or p_days < 0 or p_days > 7 then
    raise exception 'Days must lie between 0 and 7' using errcode = '22023';
  end if;
  if p_minutes is null or p_minutes < 0 or p_minutes > p_days * 600 then
    raise exception 'Minutes must lie between 0 and 600 a day' using errcode = '22023';
  end if;
  if not exists (select 1 from private.lb_members where user_id = v_uid) then
    return false;
  end if;
  -- Weeks start on a Monday in the person's own time, which may be a day ahead of UTC.
  if p_week is null or extract(isodow from p_week) <> 1
     or p_week < v_today - 14 or p_week > v_today + 1 then
    return false;
  end if;
  insert into private.lb_weeks (user_id, week, active_minutes, days_counted, submitted_at)
  values (v_uid, p_week, p_minutes, p_days, now())
  on conflict (user_id, week) do update
    set active_minutes = excluded.active_minutes, days_counted = excluded.days_counted,
        submitted_at = excluded.submitted_at;
  return true;
end
$$;

create function public.leaderboard_top(p_week date, p_limit integer)
returns table (row_key text, rank integer, tied boolean, display_name text, country text,
               active_minutes integer, days_counted integer, is_me boolean)
language plpgsql security definer set search_path = '' as $$
#variable_conflict use_column
declare
  v_uid uuid := auth.uid();
begin
  if v_uid is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  return query
    select b.row_key, b.rank, b.tied, b.display_name, b.country, b.active_minutes,
           b.days_counted, b.is_me
      from private.lb_board(p_week, v_uid) b
     order by b.rank, b.display_name
     limit least(greatest(coalesce(p_limit, 10), 1), 10);
end
$$;

create function public.leaderboard_me(p_week date) returns jsonb
language plpgsql security definer set search_path = '' as $$
declare
  v_uid uuid := auth.uid();
  v_member private.lb_members%rowtype;
  v_reason text;
  v_week private.lb_weeks%rowtype;
  v_rank integer;
  v_people integer;
begin
  if v_uid is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  select count(*)::integer into v_people from private.lb_board(p_week, v_uid);
  select * into v_member from private.lb_members where user_id = v_uid;
  if v_member.user_id is null then
    return jsonb_build_object('joined', false, 'display_name', null, 'country', null,
                              'hidden', false, 'hidden_reason', null, 'rank', null,
                              'active_minutes', 0, 'days_counted', 0, 'people', v_people);
  end if;
  select reason into v_reason from private.lb_moderation where user_id = v_uid;
  select * into v_week from private.lb_weeks where user_id = v_uid and week = p_week;
  select b.rank into v_rank from private.lb_board(p_week, v_uid) b where b.is_me;
  return jsonb_build_object('joined', true, 'display_name', v_member.display_name,
                            'country', v_member.country, 'hidden', v_reason is not null,
                            'hidden_reason', v_reason, 'rank', v_rank,
                            'active_minutes', coalesce(v_week.active_minutes, 0),
                            'days_counted', coalesce(v_week.days_counted, 0),
                            'people', v_people);
end
$$;

create function public.leaderboard_report(p_row_key text) returns boolean
language plpgsql security definer set search_path = '' as $$
declare
  v_uid uuid := auth.uid();
  v_key uuid;
  v_target uuid;
begin
  if v_uid is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  if coalesce(p_row_key, '') !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' then
    return false;
  end if;
  v_key := p_row_key::uuid;
  if not exists (select 1 from private.lb_members where user_id = v_uid)
     or exists (select 1 from private.lb_moderation where user_id = v_uid) then
    return false;
  end if;
  select user_id into v_target from private.lb_members where row_key = v_key;
  if v_target is null or v_target = v_uid then
    return false;
  end if;
  if exists (select 1 from private.lb_reports where reporter_id = v_uid and row_key = v_key) then
    return false;
  end if;
  if (select count(*) from private.lb_reports
       where reporter_id = v_uid
         and created_at >= date_trunc('day', now() at time zone 'UTC') at time zone 'UTC') >= 10 then
    return false;
  end if;
  insert into private.lb_reports (reporter_id, target_id, row_key) values (v_uid, v_target, v_key);
  if (select count(distinct reporter_id) from private.lb_reports where row_key = v_key) >= 3 then
    insert into private.lb_moderation (user_id, reason) values (v_target, 'reports')
    on conflict (user_id) do nothing;
  end if;
  return true;
end
$$;

revoke all on function private.lb_country_codes() from public;
revoke all on function private.lb_clean_name(text) from public;
revoke all on function private.lb_board(date, uuid) from public;
revoke all on function public.leaderboard_join(text, text) from public, anon;
revoke all on function public.leaderboard_leave() from public, anon;
revoke all on function public.leaderboard_submit(date, integer, integer) from public, anon;
revoke all on function public.leaderboard_top(date, integer) from public, anon;
revoke all on function public.leaderboard_me(date) from public, anon;
revoke all on function public.leaderboard_report(text) from public, anon;
grant execute on function public.leaderboard_join(text, text) to authenticated;
grant execute on function public.leaderboard_leave() to authenticated;
grant execute on function public.leaderboard_submit(date, integer, integer) to authenticated;
grant execute on function public.leaderboard_top(date, integer) to authenticated;
grant execute on function public.leaderboard_me(date) to authenticated;
grant execute on function public.leaderboard_report(text) to authenticated;
