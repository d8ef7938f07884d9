-- Stand-in only: the roles a hosted project already has. Run as the cluster's superuser with
--   psql -v authenticator_password_file=FILE -v admin_password_file=FILE
-- The passwords are generated per installation into 0600 files; reading them here keeps them off
-- every command line.
\set ON_ERROR_STOP on
\set authenticator_password `cat :'authenticator_password_file'`
\set admin_password `cat :'admin_password_file'`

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
