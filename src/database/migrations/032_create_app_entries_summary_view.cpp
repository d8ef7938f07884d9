/*
 * Normalises stored app names and window titles in app_entries, then defines a view that totals
 * rows by those two columns. The clean-up changes the stored rows themselves, so the view can
 * group on plain equality.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m032_create_app_entries_summary_view() {
  // The CASE has no ELSE, so a name listed in the WHERE but not in the CASE would turn into NULL;
  // change both lists together. A negative start makes substr read from the end: 'Inbox - Google
  // Chrome' has 21 characters, its suffix 16, so the first 5 remain. The suffix match is
  // case-sensitive and skips NULL titles. SQLite counts characters rather than bytes in text, so
  // the long dash counts as one. In the view, avg_intensity is a plain mean over rows, where a
  // short row weighs as much as a long one.
  return R"sql(
-- Executable names stored by the first Windows sampler become display names, and browser and
-- editor suffixes leave window titles, so one app or page sums into one summary row.
UPDATE app_entries SET app_name = CASE lower(app_name)
        WHEN 'code.exe' THEN 'Visual Studio Code'
        WHEN 'code - insiders.exe' THEN 'VS Code Insiders'
        WHEN 'chrome.exe' THEN 'Google Chrome'
        WHEN 'msedge.exe' THEN 'Microsoft Edge'
        WHEN 'firefox.exe' THEN 'Firefox'
        WHEN 'brave.exe' THEN 'Brave Browser'
        WHEN 'opera.exe' THEN 'Opera'
        WHEN 'discord.exe' THEN 'Discord'
        WHEN 'notion.exe' THEN 'Notion'
        WHEN 'slack.exe' THEN 'Slack'
        WHEN 'explorer.exe' THEN 'File Explorer'
    END
WHERE lower(app_name) IN ('code.exe', 'code - insiders.exe', 'chrome.exe', 'msedge.exe', 'firefox.exe',
                          'brave.exe', 'opera.exe', 'discord.exe', 'notion.exe', 'slack.exe',
                          'explorer.exe');

UPDATE app_entries SET window_title = trim(substr(window_title, 1, length(window_title) - length(' - Google Chrome')))
WHERE substr(window_title, -length(' - Google Chrome')) = ' - Google Chrome';
UPDATE app_entries SET window_title = trim(substr(window_title, 1, length(window_title) - length(' - Microsoft Edge')))
WHERE substr(window_title, -length(' - Microsoft Edge')) = ' - Microsoft Edge';
UPDATE app_entries SET window_title = trim(substr(window_title, 1, length(window_title) - length(' - Mozilla Firefox')))
WHERE substr(window_title, -length(' - Mozilla Firefox')) = ' - Mozilla Firefox';
UPDATE app_entries SET window_title = trim(substr(window_title, 1, length(window_title) - length(' - Brave')))
WHERE substr(window_title, -length(' - Brave')) = ' - Brave';
UPDATE app_entries SET window_title = trim(substr(window_title, 1, length(window_title) - length(' - Opera')))
WHERE substr(window_title, -length(' - Opera')) = ' - Opera';
UPDATE app_entries SET window_title = trim(substr(window_title, 1, length(window_title) - length(' - Visual Studio Code')))
WHERE substr(window_title, -length(' - Visual Studio Code')) = ' - Visual Studio Code';
UPDATE app_entries SET window_title = trim(substr(window_title, 1, length(window_title) - length(' — Visual Studio Code')))
WHERE substr(window_title, -length(' — Visual Studio Code')) = ' — Visual Studio Code';

DROP VIEW IF EXISTS app_entries_summary;
CREATE VIEW app_entries_summary AS
SELECT app_name,
       window_title,
       COUNT(*) AS open_count,
       COALESCE(SUM(duration), 0) AS duration,
       COALESCE(SUM(productive_time), 0) AS productive_time,
       COALESCE(SUM(idle_time), 0) AS idle_time,
       COALESCE(SUM(break_time), 0) AS break_time,
       AVG(avg_intensity) AS avg_intensity,
       MAX(peak_intensity) AS peak_intensity,
       MIN(start_time) AS first_seen,
       MAX(end_time) AS last_seen
FROM app_entries
GROUP BY app_name, window_title;
)sql";
}

}  // namespace zendaro::db::migrations
