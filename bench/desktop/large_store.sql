-- Three years of daily use in one profile: 40 projects; six sessions a day, each with its activity
-- row and 30 app-usage segments. :owner is the profile's product user id. Everything is synced, as
-- a store that has been online leaves it; the outbox rows the triggers write are then gone.
BEGIN;
CREATE TEMP TABLE bench_n(i INTEGER PRIMARY KEY);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1094)
INSERT INTO bench_n SELECT i FROM n;

INSERT INTO projects (id, user_id, name, color, description, billing_method, rate, status, created_at, updated_at,
                      synced)
SELECT printf('bench-project-%02d', i), :owner, printf('Client work %02d', i), '#C77D4C',
       'Design, build and support for one client account', CASE i % 3 WHEN 0 THEN 'hourly' WHEN 1 THEN 'fixed'
       ELSE 'none' END, 40 + i, 'active', '2023-01-01T08:00:00.000Z', '2023-01-01T08:00:00.000Z', 1
FROM bench_n WHERE i < 40;

-- Day d, session s: 75 minutes from 08:00 + 90 minutes per session, UTC.
CREATE TEMP TABLE bench_sessions AS
SELECT d.i AS d, s.i AS s, printf('bench-entry-%04d-%d', d.i, s.i) AS id,
       printf('bench-project-%02d', (d.i * 7 + s.i) % 40) AS project_id,
       (julianday('2023-01-02') + d.i + (480 + s.i * 90) / 1440.0) AS start_jd
FROM bench_n d JOIN bench_n s ON s.i < 6;

INSERT INTO time_entries (id, user_id, project_id, entry_type, start_time, end_time, duration, is_active,
                          last_activity_at, productive_time, idle_time, note, created_at, updated_at, synced,
                          status, total_seconds, productive_seconds, idle_seconds, break_time, date_local,
                          start_at, end_at, duration_ms, productive_ms, idle_ms, break_ms, rollup_duration,
                          rollup_productive_time, rollup_idle_time, rollup_break_time, context_switches_count)
SELECT id, :owner, project_id, 'work', strftime('%Y-%m-%dT%H:%M:%fZ', start_jd),
       strftime('%Y-%m-%dT%H:%M:%fZ', start_jd + 4500 / 86400.0), 4500, 0,
       strftime('%Y-%m-%dT%H:%M:%fZ', start_jd + 4500 / 86400.0), 4000, 300, 'Worked through the backlog',
       strftime('%Y-%m-%dT%H:%M:%fZ', start_jd), strftime('%Y-%m-%dT%H:%M:%fZ', start_jd + 4500 / 86400.0), 1,
       'FINALIZED', 4500, 4000, 300, 200, strftime('%Y-%m-%d', start_jd),
       CAST((start_jd - 2440587.5) * 86400000 AS INTEGER), CAST((start_jd - 2440587.5) * 86400000 AS INTEGER) + 4500000,
       4500000, 4000000, 300000, 200000, 4500, 4000, 300, 200, 12
FROM bench_sessions;

INSERT INTO activity_entries (id, time_entry_id, left_clicks, right_clicks, middle_clicks, total_clicks, keystrokes,
                              scroll_count, mouse_distance, avg_intensity, peak_intensity, created_at, user_id,
                              updated_at, synced)
SELECT 'bench-activity-' || substr(id, 13), id, 900, 40, 3, 943, 5200, 310, 48211.5, 0.62, 0.97,
       CAST((start_jd - 2440587.5) * 86400000 AS INTEGER), :owner,
       strftime('%Y-%m-%dT%H:%M:%fZ', start_jd + 4500 / 86400.0), 1
FROM bench_sessions;

-- 30 segments of 150 seconds in each session.
INSERT INTO app_entries (id, user_id, time_entry_id, app_name, window_title, start_time, end_time, duration,
                         productive_time, idle_time, break_time, avg_intensity, peak_intensity, created_at,
                         updated_at, synced, project_id, icon_key)
SELECT printf('%s-app-%02d', x.id, k.i), :owner, x.id,
       CASE k.i % 6 WHEN 0 THEN 'Code Editor' WHEN 1 THEN 'Web Browser' WHEN 2 THEN 'Terminal'
       WHEN 3 THEN 'Chat' WHEN 4 THEN 'Mail' ELSE 'Document Editor' END,
       printf('Quarterly planning notes, section %d of the %s workstream - Zendaro notes', (x.d + k.i) % 97,
              x.project_id),
       strftime('%Y-%m-%dT%H:%M:%fZ', x.start_jd + k.i * 150 / 86400.0),
       strftime('%Y-%m-%dT%H:%M:%fZ', x.start_jd + (k.i + 1) * 150 / 86400.0), 150, 135, 15, 0, 0.6, 0.9,
       strftime('%Y-%m-%dT%H:%M:%fZ', x.start_jd + k.i * 150 / 86400.0),
       strftime('%Y-%m-%dT%H:%M:%fZ', x.start_jd + (k.i + 1) * 150 / 86400.0), 1, x.project_id,
       CASE k.i % 6 WHEN 0 THEN 'code-editor' WHEN 1 THEN 'web-browser' WHEN 2 THEN 'terminal'
       WHEN 3 THEN 'chat' WHEN 4 THEN 'mail' ELSE 'document-editor' END
FROM bench_sessions x JOIN bench_n k ON k.i < 30;

DELETE FROM sync_outbox;
DROP TABLE bench_sessions;
DROP TABLE bench_n;
COMMIT;
