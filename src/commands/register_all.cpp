/*
 * Fills a Registry by calling the command families' registration functions one after another and
 * stopping at the first failure. The failed Status goes back to the caller as it is. Families
 * registered before it are not undone here, so a caller that gets an error may hold a partly
 * filled registry.
 */
#include "commands/register_all.hpp"

#include "commands/activity_commands.hpp"
#include "commands/app_entries_commands.hpp"
#include "commands/app_window_commands.hpp"
#include "commands/client_commands.hpp"
#include "commands/data_management_commands.hpp"
#include "commands/debug_commands.hpp"
#include "commands/identity_commands.hpp"
#include "commands/notification_commands.hpp"
#include "commands/onboarding_commands.hpp"
#include "commands/planner_commands.hpp"
#include "commands/project_commands.hpp"
#include "commands/quick_actions_commands.hpp"
#include "commands/session_commands.hpp"
#include "commands/storage_commands.hpp"
#include "commands/sync_commands.hpp"
#include "commands/time_entry_commands.hpp"
#include "commands/tracking_checkpoint_commands.hpp"
#include "commands/user_commands.hpp"
#include "commands/workbook_notes_commands.hpp"
#include "commands/app_rules_commands.hpp"
#include "registry/registry.hpp"

namespace zendaro {

// A new family needs its include above and its own line here, with the same test, so that its
// failure ends the sequence. For example, if the fifth call, register_user_commands, fails, the
// first four families have already run and the remaining fifteen are never tried.
Status register_all_commands(Registry& registry) {
  if (auto added = register_session_commands(registry); !added) return added;
  if (auto added = register_identity_commands(registry); !added) return added;
  if (auto added = register_storage_commands(registry); !added) return added;
  if (auto added = register_app_window_commands(registry); !added) return added;
  if (auto added = register_user_commands(registry); !added) return added;
  if (auto added = register_data_management_commands(registry); !added) return added;
  if (auto added = register_quick_actions_commands(registry); !added) return added;
  if (auto added = register_activity_commands(registry); !added) return added;
  if (auto added = register_time_entry_commands(registry); !added) return added;
  if (auto added = register_tracking_checkpoint_commands(registry); !added) return added;
  if (auto added = register_project_commands(registry); !added) return added;
  if (auto added = register_client_commands(registry); !added) return added;
  if (auto added = register_workbook_notes_commands(registry); !added) return added;
  if (auto added = register_planner_commands(registry); !added) return added;
  if (auto added = register_onboarding_commands(registry); !added) return added;
  if (auto added = register_app_entries_commands(registry); !added) return added;
  if (auto added = register_app_rules_commands(registry); !added) return added;
  if (auto added = register_notification_commands(registry); !added) return added;
  if (auto added = register_sync_commands(registry); !added) return added;
  if (auto added = register_debug_commands(registry); !added) return added;
  // Reached only when each call above succeeded; the empty Status means success.
  return {};
}

}  // namespace zendaro
