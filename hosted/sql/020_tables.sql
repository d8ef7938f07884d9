-- The synced tables and the workspace tables.
-- Ids and references are text in the "C" collation: local ids are UUIDs or 32 hex digits and must
-- come back byte for byte. Owners are auth user ids. The two stamps are timestamptz, so the pull
-- cursor compares instants, not spellings. Every other time-like value stays text. There are no
-- foreign keys between synced tables (a child may arrive before its parent) and no NOT NULL
-- beyond what the device itself requires. server_seq and server_xid are the server's own stamps of
-- every write (030_triggers.sql); the pull pages by them (080_pull.sql).
\set ON_ERROR_STOP on

create table public.profiles (
  auth_user_id uuid primary key references auth.users (id) on delete cascade,
  display_name text,
  email text,
  avatar_url text,
  timezone text,
  work_schedule jsonb,
  daily_goal_hours float8,
  idle_threshold_minutes float8, -- holds seconds, as the device does
  break_interval_minutes float8,
  data_retention_days float8,
  notifications_enabled boolean,
  onboarding_completed boolean not null default false,
  onboarding_data jsonb not null default '{}'::jsonb,
  privacy_consent_data jsonb default '{}'::jsonb,
  settings_data jsonb default '{}'::jsonb,
  updated_at timestamptz not null default now(),
  last_synced_at timestamptz,
  server_seq bigint,
  server_xid xid8,
  -- Both writers promise this; a completed flag without answers would skip onboarding elsewhere.
  constraint profiles_completed_needs_data
    check (not onboarding_completed or onboarding_data <> '{}'::jsonb)
);

create table public.onboarding_responses (
  id text collate "C",
  user_id uuid not null references auth.users (id) on delete cascade,
  question_key text not null,
  response_value jsonb not null default '{}'::jsonb,
  onboarding_version text not null default 'v1',
  answered_at text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  deleted boolean not null default false,
  server_seq bigint,
  server_xid xid8,
  primary key (user_id, question_key, onboarding_version)
);

create table public.clients (
  id text collate "C" primary key,
  user_id uuid not null references auth.users (id) on delete cascade,
  name text not null,
  contact_name text,
  email text,
  notes text,
  default_rate float8,
  status text,
  archived_at text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  deleted boolean not null default false,
  server_seq bigint,
  server_xid xid8
);

create table public.projects (
  id text collate "C" primary key,
  user_id uuid not null references auth.users (id) on delete cascade,
  name text not null,
  color text,
  description text,
  icon text,
  billing_method text,
  rate float8,
  status text,
  archived_at text,
  client_id text collate "C",
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  deleted boolean not null default false,
  server_seq bigint,
  server_xid xid8
);

create table public.focus_templates (
  id text collate "C" primary key,
  user_id uuid not null references auth.users (id) on delete cascade,
  name text not null,
  template_type text not null,
  work_minutes float8,
  break_minutes float8,
  description text,
  short_label text,
  color text,
  is_default boolean,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  deleted boolean not null default false,
  server_seq bigint,
  server_xid xid8
);

create table public.autostart_rules (
  id text collate "C" primary key,
  user_id uuid not null references auth.users (id) on delete cascade,
  app_name text not null,
  exe_path text,
  trigger_enabled boolean,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  deleted boolean not null default false,
  server_seq bigint,
  server_xid xid8
);

create table public.time_entries (
  id text collate "C" primary key,
  user_id uuid not null references auth.users (id) on delete cascade,
  project_id text collate "C",
  entry_type text,
  date_local text,
  start_time text not null,
  end_time text,
  start_at bigint,
  end_at bigint,
  duration bigint,
  duration_ms bigint,
  is_active boolean,
  last_activity_at text,
  productive_time bigint,
  idle_time bigint,
  break_time bigint,
  productive_ms bigint,
  idle_ms bigint,
  break_ms bigint,
  context_switches_count integer,
  template_id text collate "C",
  note text,
  tags jsonb,
  status text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  deleted boolean not null default false,
  server_seq bigint,
  server_xid xid8
);

create table public.activity_entries (
  id text collate "C",
  user_id uuid not null references auth.users (id) on delete cascade,
  time_entry_id text collate "C" not null,
  left_clicks bigint,
  right_clicks bigint,
  middle_clicks bigint,
  total_clicks bigint,
  keystrokes bigint,
  scroll_count bigint,
  mouse_distance float8,
  avg_intensity float8,
  peak_intensity float8,
  created_at_ms bigint,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  deleted boolean not null default false,
  server_seq bigint,
  server_xid xid8,
  primary key (user_id, time_entry_id)
);

create table public.app_icons (
  id text collate "C",
  user_id uuid not null references auth.users (id) on delete cascade,
  app_name text not null,
  icon_key text not null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  deleted boolean not null default false,
  server_seq bigint,
  server_xid xid8,
  primary key (user_id, app_name)
);

create table public.app_entries (
  id text collate "C" primary key,
  user_id uuid not null references auth.users (id) on delete cascade,
  time_entry_id text collate "C" not null,
  project_id text collate "C",
  app_name text not null,
  window_title text,
  icon_key text,
  start_time text not null,
  end_time text,
  duration bigint,
  productive_time bigint,
  idle_time bigint,
  break_time bigint,
  avg_intensity float8,
  peak_intensity float8,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  deleted boolean not null default false,
  server_seq bigint,
  server_xid xid8
);

create table public.app_category_map (
  id text collate "C",
  user_id uuid not null references auth.users (id) on delete cascade,
  app_name text not null,
  category text not null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  deleted boolean not null default false,
  server_seq bigint,
  server_xid xid8,
  primary key (user_id, app_name)
);

-- Consents travel inside profiles.privacy_consent_data; this table only takes soft deletes.
create table public.privacy_consents (
  id text collate "C" primary key,
  user_id uuid not null references auth.users (id) on delete cascade,
  policy_version text,
  accepted_at text,
  consent_text_hash text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  deleted boolean not null default false,
  server_seq bigint,
  server_xid xid8
);

create table public.orgs (
  id uuid primary key default gen_random_uuid(),
  name text not null check (char_length(name) between 1 and 60),
  plan text not null default 'free',
  created_at timestamptz not null default now()
);

create table public.org_members (
  org_id uuid not null references public.orgs (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  role text not null default 'member' check (role in ('owner', 'admin', 'member')),
  created_at timestamptz not null default now(),
  primary key (org_id, user_id)
);
create index org_members_user_idx on public.org_members (user_id, created_at);

-- The pull pages every table by owner, then (updated_at, id).
create index onboarding_responses_pull_idx on public.onboarding_responses (user_id, updated_at, id);
create index clients_pull_idx on public.clients (user_id, updated_at, id);
create index projects_pull_idx on public.projects (user_id, updated_at, id);
create index focus_templates_pull_idx on public.focus_templates (user_id, updated_at, id);
create index autostart_rules_pull_idx on public.autostart_rules (user_id, updated_at, id);
create index time_entries_pull_idx on public.time_entries (user_id, updated_at, id);
create index activity_entries_pull_idx on public.activity_entries (user_id, updated_at, id);
create index app_icons_pull_idx on public.app_icons (user_id, updated_at, id);
create index app_entries_pull_idx on public.app_entries (user_id, updated_at, id);
create index app_category_map_pull_idx on public.app_category_map (user_id, updated_at, id);
create index privacy_consents_pull_idx on public.privacy_consents (user_id, updated_at, id);
