// What starts, suggests and checks in on this project on this computer: its auto-start rules,
// the app suggestion and the check-in, each with its way to Settings.
import { useState } from 'react';
import * as db from '../../../services/localDb';
import { readCheckInSuppressMap } from '../../../services/checkIns/checkInSettings';
import { isLocalSwitchOn } from '../../../services/localSwitches';
import { canonicalAppId } from '../../../services/timeline/apps';
import { useUser } from '../../../services/user';
import { AppIcon } from '../../data/AppIcon';
import { projectById, type ProjectRecord } from '../../data/projectModel';
import { refreshCachedQueries } from '../../data/queryCache';
import { useCachedQuery } from '../../data/queryCache';
import { Icon } from '../../../components/Icon';
import { ActionMenu, type ActionMenuItem } from '../kit/ActionMenu';
import { ToggleSwitch } from '../kit/bits';
import { listPhrase } from '../kit/listPhrase';

export const RULES_KEY = 'app-rules';
export const RULE_FAILED = 'That rule could not be changed';
const RULE_KINDS = ['app-rules'] as const;

export function useAppRules() {
  return useCachedQuery(RULES_KEY, db.getAppRules, { kinds: RULE_KINDS });
}

export interface ProjectRulesCardProps {
  project: ProjectRecord;
  topApps: readonly string[];
  openSettings: (tab?: string) => void;
  say: (text: string) => void;
}

export function ProjectRulesCard({ project, topApps, openSettings, say }: ProjectRulesCardProps) {
  const rules = useAppRules().data ?? [];
  const { currentUser } = useUser();
  const [adding, setAdding] = useState(false);
  const own = rules.filter((rule) => rule.project_id === project.id);
  const others = rules.filter((rule) => rule.project_id !== project.id);
  const autoOn = own.some((rule) => rule.trigger_enabled);
  const attachState = own.length > 0 ? autoOn : true;
  const name = project.name;

  const change = async (write: () => Promise<unknown>, success: string) => {
    try {
      await write();
    } catch {
      say(RULE_FAILED);
      return;
    }
    refreshCachedQueries(RULES_KEY);
    say(success);
  };
  const setTrigger = (rule: db.AppRule, on: boolean) => db.upsertAppRule({ id: rule.id, app_name: rule.app_name, exe_path: rule.exe_path ?? null, trigger_enabled: on });

  const toggle = (next: boolean) => {
    if (own.length === 0) {
      if (next) setAdding(true);
      return;
    }
    void change(async () => {
      for (const rule of own) await setTrigger(rule, next);
    }, next ? `Auto-start is on for ${name}.` : `Auto-start is off for ${name}.`);
  };

  const addItems: ActionMenuItem[] = [
    ...others.map((rule) => {
      const current = rule.project_id ? projectById(rule.project_id) : null;
      return {
        key: rule.id,
        label: rule.app_name,
        hint: current?.real ? `Starts ${current.name} now` : 'Starts the current project now',
        onSelect: () =>
          void change(async () => {
            await db.setAppRuleProject(rule.id, project.id);
            if (rule.trigger_enabled !== attachState) await setTrigger(rule, attachState);
          }, `${rule.app_name} now starts ${name}.`),
      };
    }),
    { key: 'another', label: 'Another app', hint: 'Add it in Settings', onSelect: () => openSettings('tracking#autopilot') },
  ];

  const suggestions = isLocalSwitchOn('app-suggestions-enabled');
  const checkInOn = currentUser?.project_check_in_enabled !== false;
  const interval = typeof currentUser?.project_check_in_interval_minutes === 'number' ? currentUser.project_check_in_interval_minutes : 15;
  const suppressed = readCheckInSuppressMap()[project.id] === true;
  const checkIn = !checkInOn ? 'Off · your default' : suppressed ? 'Off for this project' : `Every ${interval} minutes · your default`;

  return (
    <section className="pp-card pp-rules-card" aria-label="Rules">
      <header className="pp-card-head">
        <h2>Rules</h2>
        <span className="pp-muted">On this computer</span>
      </header>
      <div className="pp-rule-row">
        <div>
          <strong>Auto-start</strong>
          <p>Start {name} when {listPhrase(own.map((rule) => rule.app_name))} stays in front for 30 seconds.</p>
        </div>
        <ToggleSwitch label="Auto-start" checked={autoOn} onChange={toggle} />
      </div>
      <div className="pp-rule-chips">
        {own.map((rule) => (
          <span key={rule.id} className={autoOn ? 'pp-rule-chip' : 'pp-rule-chip is-off'}>
            <AppIcon name={canonicalAppId(rule.app_name)} label={rule.app_name} size={18} />
            {rule.app_name}
            <button
              type="button"
              className="pp-icon-button is-small"
              aria-label={`Remove ${rule.app_name}`}
              title={`Remove ${rule.app_name}`}
              onClick={() => void change(() => db.setAppRuleProject(rule.id, null), `${rule.app_name} now starts your current project.`)}
            >
              <Icon name="x" size={12} />
            </button>
          </span>
        ))}
        <ActionMenu label="Add app" buttonClassName="nl-ghost pp-add-app" buttonContent={<><Icon name="plus" size={14} /> Add app</>} items={addItems} open={adding} onOpenChange={setAdding} />
      </div>
      <div className="pp-rule-row">
        <div>
          <strong>App suggestion</strong>
          <p>{suggestions ? `Suggest ${name} when ${listPhrase(topApps)} is in front.` : 'Off · your default'}</p>
          <span className={suggestions ? 'pp-rule-apps' : 'pp-rule-apps is-off'}>
            {topApps.map((app) => <AppIcon key={app} name={app} size={18} />)}
          </span>
        </div>
        <button type="button" className="pp-link" onClick={() => openSettings('tracking#apps')}>Settings</button>
      </div>
      <div className="pp-rule-row">
        <div>
          <strong>Check-in</strong>
          <p>{checkIn}</p>
        </div>
        <button type="button" className="pp-link" onClick={() => openSettings('notifications#candle')}>Settings</button>
      </div>
      <p className="pp-caption">Rules run on this computer. Auto-start waits 30 minutes after you stop by hand.</p>
    </section>
  );
}
