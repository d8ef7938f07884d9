-- Stand-in only: the roles a hosted project already has. Run as the cluster's superuser with
--   psql -v authenticator_password=... -v admin_password=...
-- The passwords are generated per installation and never written here.
\set ON_ERROR_STOP on

create role anon nologin noinherit;
create role authenticated nologin noinherit;
create role service_role nologin noinherit bypassrls;
-- The gateway's pool logs in as authenticator and switches to one of the two request roles per
-- transaction; NOINHERIT keeps it powerless until it does.
create role authenticator login noinherit password :'authenticator_password';
grant anon, authenticated to authenticator;
-- Owns the database, the auth schema and the private schema; the gateway's auth pool and the
-- dev helpers use it.
create role standin_admin login password :'admin_password';
