-- Feedback reports from the app's form. The function that takes them writes here with its own
-- privileges; nothing in the REST interface can read or write this table.
\set ON_ERROR_STOP on

create table private.feedback (
  id bigserial primary key,
  board text not null check (board in ('bugs', 'features')),
  platform text not null check (platform in ('macos', 'windows', 'linux')),
  title text not null,
  body text not null,
  author_name text not null,
  email text not null,
  device_id uuid,
  created_at timestamptz not null default now()
);
create index feedback_device_idx on private.feedback (device_id, created_at);
create index feedback_created_idx on private.feedback (created_at);
revoke all on private.feedback from public, anon, authenticated;
