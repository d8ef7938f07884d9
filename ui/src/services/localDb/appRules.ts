// Auto-start rules and app categories.
import { invoke } from '../../platform';
import { USER_ID, isRow, rows, text, optText, orNull, defined, announce, type Row } from './rows';

export interface AppRule {
  id: string;
  user_id: string;
  app_name: string;
  exe_path?: string;
  trigger_enabled: boolean;
  created_at: string;
  updated_at: string;
  project_id: string | null;
}

function toAppRule(row: Row): AppRule {
  return defined({
    id: text(row.id),
    user_id: text(row.user_id),
    app_name: text(row.app_name),
    exe_path: optText(row.exe_path),
    trigger_enabled: row.trigger_enabled === undefined || row.trigger_enabled === null ? true : Boolean(row.trigger_enabled),
    created_at: text(row.created_at),
    updated_at: text(row.updated_at),
    project_id: optText(row.project_id) ?? null,
  });
}

export async function getAppRules(): Promise<AppRule[]> {
  return rows(await invoke('get_app_rules_local', { userId: USER_ID })).map(toAppRule);
}

export interface AppRuleInput {
  id?: string | null;
  app_name: string;
  exe_path?: string | null;
  trigger_enabled?: boolean;
}

export async function upsertAppRule(rule: AppRuleInput): Promise<AppRule> {
  const reply = await invoke('upsert_app_rule_local', {
    userId: USER_ID,
    id: orNull(rule.id),
    appName: rule.app_name,
    exePath: orNull(rule.exe_path),
    triggerEnabled: rule.trigger_enabled ?? true,
  });
  await announce('app-rules');
  return toAppRule(isRow(reply) ? reply : {});
}

export async function deleteAppRule(id: string): Promise<void> {
  await invoke('delete_app_rule_local', { userId: USER_ID, id });
  await announce('app-rules');
}

/** Whether the rule exists; an empty project id means the project selected when it fires. */
export async function setAppRuleProject(id: string, projectId: string | null): Promise<boolean> {
  const reply = await invoke('set_app_rule_project_local', { userId: USER_ID, id, projectId: orNull(projectId) });
  await announce('app-rules');
  return reply === true;
}

export async function upsertAppCategory(input: { appName: string; category: string }): Promise<void> {
  await invoke('upsert_app_category_local', { userId: USER_ID, appName: input.appName, category: input.category });
}
