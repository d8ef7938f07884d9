-- Stand-in only: the part of a hosted project's auth schema that the tables and policies rely on.
-- Run as standin_admin, the database owner.
\set ON_ERROR_STOP on

create schema auth;
create schema extensions;
create extension pgcrypto with schema extensions;

create table auth.users (
  id uuid primary key default gen_random_uuid(),
  email text not null,
  encrypted_password text,
  email_confirmed_at timestamptz,
  confirmation_code_hash text,
  confirmation_sent_at timestamptz,
  otp_attempts integer not null default 0,
  recovery_token_hash text,
  recovery_sent_at timestamptz,
  raw_user_meta_data jsonb not null default '{}'::jsonb,
  raw_app_meta_data jsonb not null default '{}'::jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  last_sign_in_at timestamptz,
  constraint users_email_lower check (email = lower(email))
);
create unique index users_email_key on auth.users (email);

create table auth.identities (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  provider text not null check (provider in ('email', 'google')),
  provider_id text not null,
  identity_data jsonb not null default '{}'::jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  unique (provider, provider_id)
);
create index identities_user_idx on auth.identities (user_id);

-- The caller of the current request, from the claims the gateway sets per transaction.
create function auth.uid() returns uuid language sql stable as
$$ select nullif(nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub', '')::uuid $$;

revoke all on schema auth from public;
grant usage on schema auth to anon, authenticated, service_role;
revoke all on function auth.uid() from public;
grant execute on function auth.uid() to anon, authenticated, service_role;
