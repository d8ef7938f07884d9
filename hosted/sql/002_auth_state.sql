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
