// Autopilot: the apps that start tracking when they come to the front. Rules live in the local
// store; a failed write leaves the list as it was and shows one line under it.
import { useCallback, useEffect, useState } from 'react';
import { APP_PICKER_FILTERS, APP_PICKER_FOLDER, isDesktopHost, openFileDialog } from '../../../platform';
import * as db from '../../../services/localDb';
import type { AppRule } from '../../../services/localDb';
import { canonicalAppId, isKnownApp } from '../../../services/timeline/apps';
import { AppIcon } from '../../data/AppIcon';
import { useAppUsage, useProjects } from '../../data/dataHooks';
import {
  appNameKey,
  nameFromPath,
  ruleInitials,
  ruleName,
  rulePathLabel,
  RULE_TEXTS,
  todayTimeText,
} from '../rules/appRules';
import { Section, Switch } from '../controls';

export const AUTOPILOT_HINT = 'A rule you stop by hand waits 30 minutes before it can light again. The project you pick stays on this device.';
const USED_TODAY_LIMIT = 5;

export interface AutopilotDeps {
  desktop: () => boolean;
  pickApp: () => Promise<string | null>;
}

const realDeps: AutopilotDeps = {
  desktop: isDesktopHost,
  pickApp: () => openFileDialog({ title: 'Choose an app', filters: [...APP_PICKER_FILTERS], defaultPath: APP_PICKER_FOLDER }),
};

function useAppRules() {
  const [rules, setRules] = useState<AppRule[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    db.getAppRules()
      .then((found) => {
        if (live) setRules(found);
      })
      .catch((failure) => {
        console.error('[SETTINGS] Failed to load app rules', failure);
        if (live) setError(RULE_TEXTS.loadFailed);
      })
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, []);
  return { rules, setRules, loading, error, setError };
}

function AppPicker({ deps, adding, onAdd, onBack }: {
  deps: AutopilotDeps;
  adding: boolean;
  onAdd: (name: string, path: string) => void;
  onBack: () => void;
}) {
  const [path, setPath] = useState('');
  const [name, setName] = useState('');
  const [problem, setProblem] = useState<string | null>(null);
  const browse = async () => {
    setProblem(null);
    if (!deps.desktop()) {
      setProblem(RULE_TEXTS.desktopOnly);
      return;
    }
    try {
      const picked = await deps.pickApp();
      if (!picked) return;
      setPath(picked);
      setName((current) => (current.trim() === '' ? nameFromPath(picked) : current));
    } catch (failure) {
      console.error('[SETTINGS] Failed to choose app', failure);
      setProblem(RULE_TEXTS.chooseFailed);
    }
  };
  return (
    <form
      className="prefs-app-picker"
      onSubmit={(event) => {
        event.preventDefault();
        if (path.trim() !== '' && !adding) onAdd(name, path.trim());
      }}
    >
      <label>
        <span>App</span>
        <span className="prefs-app-path">
          <input value={path} placeholder={RULE_TEXTS.pathPlaceholder} onChange={(event) => setPath(event.target.value)} />
          <button type="button" className="prefs-button" onClick={() => void browse()}>
            Browse
          </button>
        </span>
      </label>
      <label>
        <span>Name</span>
        <input value={name} placeholder="Taken from the file if empty" onChange={(event) => setName(event.target.value)} />
      </label>
      {problem && (
        <p className="prefs-row-error" role="alert">
          {problem}
        </p>
      )}
      <div className="prefs-feedback-actions">
        <button type="button" className="prefs-button" onClick={onBack}>
          Back
        </button>
        <button type="submit" className="prefs-button is-primary" disabled={path.trim() === '' || adding}>
          Add app
        </button>
      </div>
    </form>
  );
}

export function AutopilotSection({ disabled, deps = realDeps }: { disabled: boolean; deps?: AutopilotDeps }) {
  const { rules, setRules, loading, error, setError } = useAppRules();
  const today = useAppUsage('today');
  const { active: projects } = useProjects();
  const [adderOpen, setAdderOpen] = useState(false);
  const [choosing, setChoosing] = useState(false);
  const [adding, setAdding] = useState(false);

  const ruleKeys = new Set(rules.map((rule) => appNameKey(rule.app_name)));
  const iconKeyOf = (name: string) => today.apps.find((app) => appNameKey(app.name) === appNameKey(name))?.iconKey ?? null;

  const add = useCallback(
    async (name: string, path: string | null) => {
      const appName = ruleName(name, path);
      if (!appName) {
        setError(RULE_TEXTS.nameRequired);
        return;
      }
      setAdding(true);
      setError(null);
      try {
        const made = await db.upsertAppRule({ app_name: appName, exe_path: path, trigger_enabled: true });
        setRules((current) => [made, ...current.filter((rule) => rule.id !== made.id)]);
        setAdderOpen(false);
        setChoosing(false);
      } catch (failure) {
        console.error('[SETTINGS] Failed to add app rule', failure);
        setError(RULE_TEXTS.createFailed);
      } finally {
        setAdding(false);
      }
    },
    [setError, setRules],
  );

  const setProject = async (rule: AppRule, projectId: string) => {
    setError(null);
    try {
      await db.setAppRuleProject(rule.id, projectId || null);
      setRules((current) => current.map((r) => (r.id === rule.id ? { ...r, project_id: projectId || null } : r)));
    } catch (failure) {
      console.error('[SETTINGS] Failed to set rule project', failure);
      setError(RULE_TEXTS.saveFailed);
    }
  };

  const setEnabled = async (rule: AppRule) => {
    setError(null);
    try {
      const saved = await db.upsertAppRule({
        id: rule.id,
        app_name: rule.app_name.trim(),
        exe_path: rule.exe_path ?? null,
        trigger_enabled: !rule.trigger_enabled,
      });
      setRules((current) => current.map((r) => (r.id === rule.id ? { ...saved, project_id: rule.project_id } : r)));
    } catch (failure) {
      console.error('[SETTINGS] Failed to update app rule', failure);
      setError(RULE_TEXTS.saveFailed);
    }
  };

  const remove = async (rule: AppRule) => {
    setError(null);
    try {
      await db.deleteAppRule(rule.id);
      setRules((current) => current.filter((r) => r.id !== rule.id));
    } catch (failure) {
      console.error('[SETTINGS] Failed to delete app rule', failure);
      setError(RULE_TEXTS.deleteFailed);
    }
  };

  const usedToday = today.apps.slice(0, USED_TODAY_LIMIT);
  return (
    <Section id="autopilot" title="Apps that start tracking" caption="When one of these comes to the front, the candle lights on its project.">
      <fieldset className="prefs-autopilot" disabled={disabled}>
        <legend className="prefs-visually-hidden">Autopilot</legend>
        {rules.length === 0 ? (
          <p className="prefs-caption">{loading ? 'Reading your rules…' : 'No apps yet. Add one and the candle lights when you open it.'}</p>
        ) : (
          <ul className="prefs-rules">
            {rules.map((rule) => {
              const project = projects.find((p) => p.id === rule.project_id);
              const iconKey = iconKeyOf(rule.app_name);
              return (
                <li key={rule.id} className={`prefs-rule${rule.trigger_enabled ? '' : ' is-off'}`} aria-label={`${rule.app_name} starts tracking`}>
                  <span className="prefs-rule-mark" aria-hidden="true">
                    {iconKey || isKnownApp(canonicalAppId(rule.app_name)) ? <AppIcon name={rule.app_name} iconKey={iconKey} iconsDir={today.iconsDir} size={20} /> : ruleInitials(rule.app_name)}
                  </span>
                  <span className="prefs-rule-text">
                    <span className="prefs-row-label">{rule.app_name}</span>
                    <span className="prefs-row-hint" title={rule.exe_path ?? undefined}>
                      {rulePathLabel(rule.exe_path)}
                    </span>
                  </span>
                  <span className="prefs-rule-project" style={project ? { ['--dot' as string]: project.color } : undefined}>
                    <select
                      className="prefs-select"
                      aria-label={`Project for ${rule.app_name}`}
                      value={rule.project_id ?? ''}
                      onChange={(event) => void setProject(rule, event.target.value)}
                    >
                      <option value="">The current project</option>
                      {projects.map((p) => (
                        <option key={p.id} value={p.id}>
                          {p.name}
                        </option>
                      ))}
                    </select>
                  </span>
                  <Switch label={`${rule.app_name} starts tracking`} checked={rule.trigger_enabled} onChange={() => void setEnabled(rule)} />
                  <button type="button" className="prefs-button" aria-label={`Remove ${rule.app_name}`} onClick={() => void remove(rule)}>
                    Remove
                  </button>
                </li>
              );
            })}
          </ul>
        )}
        <button
          type="button"
          className="prefs-button"
          aria-expanded={adderOpen}
          onClick={() => {
            setAdderOpen((open) => !open);
            setChoosing(false);
          }}
        >
          {adderOpen ? 'Close' : 'Add an app'}
        </button>
        {adderOpen && !choosing && (
          <div className="prefs-adder">
            <div className="prefs-row-label">Used today</div>
            {usedToday.length === 0 ? (
              <p className="prefs-caption">{today.loading ? 'Reading today’s apps…' : 'No apps tracked yet today.'}</p>
            ) : (
              <ul className="prefs-used-today">
                {usedToday.map((app) => {
                  const taken = ruleKeys.has(appNameKey(app.name));
                  return (
                    <li key={app.id}>
                      <button type="button" className="prefs-used-app" disabled={taken || adding} onClick={() => void add(app.name, null)}>
                        <AppIcon name={app.name} iconKey={app.iconKey} iconsDir={today.iconsDir} size={20} />
                        <span>{app.name}</span>
                        <span className="prefs-row-hint">{taken ? 'Already a rule' : todayTimeText(app.tracked)}</span>
                      </button>
                    </li>
                  );
                })}
              </ul>
            )}
            <button type="button" className="prefs-used-app" onClick={() => setChoosing(true)}>
              <span>Choose another app…</span>
              <span className="prefs-row-hint">{RULE_TEXTS.anyApp}</span>
            </button>
          </div>
        )}
        {adderOpen && choosing && (
          <AppPicker deps={deps} adding={adding} onAdd={(name, path) => void add(name, path)} onBack={() => setChoosing(false)} />
        )}
        {error && (
          <p className="prefs-row-error" role="alert">
            {error}
          </p>
        )}
        <p className="prefs-caption">{AUTOPILOT_HINT}</p>
      </fieldset>
    </Section>
  );
}
