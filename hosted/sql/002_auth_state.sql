-- Stand-in only: what the auth service keeps besides users and identities. Secrets are stored as
-- hashes only: refresh tokens, auth codes, flow ids and reset tokens as SHA-256, sign-up codes as
-- an HMAC keyed by the installation's secret.
\set ON_ERROR_STOP on

create table auth.sessions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  aal text not null default 'aal1',
  amr text not null,
  created_at timestamptz not null default now(),
  refreshed_at timestamptz
);
create index sessions_user_idx on auth.sessions (user_id);

create table auth.refresh_tokens (
  token_hash text primary key,
  session_id uuid not null references auth.sessions (id) on delete cascade,
  parent_hash text,
  revoked boolean not null default false,
  revoked_at timestamptz,
  created_at timestamptz not null default now()
);
create index refresh_tokens_session_idx on auth.refresh_tokens (session_id);

create table auth.flow_state (
  id uuid primary key default gen_random_uuid(),
  flow_token_hash text not null unique,
  code_challenge text not null,
  code_challenge_method text not null,
  provider text not null,
  redirect_to text not null,
  login_hint text,
  user_id uuid references auth.users (id) on delete cascade,
  auth_code_hash text unique,
  auth_code_issued_at timestamptz,
  chosen_at timestamptz,
  used_at timestamptz,
  created_at timestamptz not null default now()
);

-- Mail is never sent: it waits here for the dev mailbox.
create table auth.mail_outbox (
  id bigserial primary key,
  to_email text not null,
  kind text not null check (kind in ('signup', 'recovery')),
  code text,
  link text,
  created_at timestamptz not null default now()
);
create index mail_outbox_to_idx on auth.mail_outbox (to_email, id desc);

-- The user object the auth endpoints answer with.
create function auth.user_json(p_id uuid) returns jsonb language sql stable as $$
  select jsonb_build_object(
    'id', u.id, 'aud', 'authenticated', 'role', 'authenticated', 'email', u.email,
    'email_confirmed_at', u.email_confirmed_at, 'phone', '', 'confirmed_at', u.email_confirmed_at,
    'confirmation_sent_at', u.confirmation_sent_at, 'recovery_sent_at', u.recovery_sent_at,
    'last_sign_in_at', u.last_sign_in_at, 'app_metadata', u.raw_app_meta_data,
    'user_metadata', u.raw_user_meta_data,
    'identities', coalesce((
      select jsonb_agg(jsonb_build_object(
               'identity_id', i.id, 'id', i.provider_id, 'user_id', i.user_id,
               'identity_data', i.identity_data, 'provider', i.provider,
               'last_sign_in_at', i.updated_at, 'created_at', i.created_at,
               'updated_at', i.updated_at, 'email', i.identity_data ->> 'email')
             order by i.created_at)
        from auth.identities i where i.user_id = u.id), '[]'::jsonb),
    'created_at', u.created_at, 'updated_at', u.updated_at, 'is_anonymous', false)
  from auth.users u where u.id = p_id
$$;
revoke all on function auth.user_json(uuid) from public;

-- One refresh grant in one round trip. Each token has at most one child, derived from it by the
-- gateway, so a session's tokens form one chain ending in its current token; "steps" says how many
-- derivations lead from the presented token to the one to answer. A live token rotates (steps 1).
-- A revoked one answers the current token without rotating: always for the current token's
-- parent (the app stopped before saving the new token), and inside the reuse window for older ones
-- (parallel refreshes from several windows). Any other reuse was stolen or replayed: the session
-- ends.
create function auth.rotate_refresh_token(p_hash text, p_child_hash text, p_reuse_seconds integer)
returns table (outcome text, session_id uuid, user_id uuid, amr text, amr_at bigint, user_json jsonb,
               steps integer)
language plpgsql as $$
#variable_conflict use_column
declare
  v_session uuid;
  v record;
  v_current text;
  v_steps integer;
begin
  select t.session_id into v_session from auth.refresh_tokens t where t.token_hash = p_hash;
  if not found then
    return query select 'not_found'::text, null::uuid, null::uuid, null::text, null::bigint, null::jsonb, null::integer;
    return;
  end if;
  -- One grant per session at a time, so the current token cannot move while this one decides.
  select s.id, s.user_id, s.amr, s.created_at into v from auth.sessions s where s.id = v_session for update;
  if not found then
    return query select 'not_found'::text, null::uuid, null::uuid, null::text, null::bigint, null::jsonb, null::integer;
    return;
  end if;
  select t.token_hash into v_current from auth.refresh_tokens t
   where t.session_id = v_session and not t.revoked order by t.created_at desc limit 1;

  if v_current = p_hash then
    update auth.refresh_tokens set revoked = true, revoked_at = now() where token_hash = p_hash;
    insert into auth.refresh_tokens (token_hash, session_id, parent_hash) values (p_child_hash, v_session, p_hash);
    update auth.sessions set refreshed_at = now() where id = v_session;
    v_steps := 1;
  else
    with recursive chain (hash, parent, depth) as (
      select t.token_hash, t.parent_hash, 0 from auth.refresh_tokens t where t.token_hash = v_current
      union all
      select t.token_hash, t.parent_hash, c.depth + 1
        from chain c join auth.refresh_tokens t on t.token_hash = c.parent
       where c.hash <> p_hash
    )
    select c.depth into v_steps from chain c where c.hash = p_hash;
    if v_steps is null or not (v_steps = 1 or exists (
          select 1 from auth.refresh_tokens t
           where t.token_hash = p_hash
             and t.revoked_at > now() - make_interval(secs => p_reuse_seconds))) then
      delete from auth.sessions where id = v_session;
      return query select 'reused'::text, v_session, v.user_id, null::text, null::bigint, null::jsonb, null::integer;
      return;
    end if;
  end if;
  return query select 'ok'::text, v_session, v.user_id, v.amr,
                      extract(epoch from v.created_at)::bigint, auth.user_json(v.user_id), v_steps;
end
$$;
revoke all on function auth.rotate_refresh_token(text, text, integer) from public;
