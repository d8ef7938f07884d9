// Workspace: the hosted workspace's name and members, and the billing defaults of new projects.
import { useEffect, useRef, useState } from 'react';
import type { MirrorSource } from '../../../services/hostedRelay';
import { validateWorkspaceName, WORKSPACE_NAME_MAX } from '../../../services/workspace';
import { currencyChoices, parseRate, RATE_HINT, ROUNDING_RULES, roundingRuleOf, sanitizeRateInput } from '../rules/billing';
import { Row, Section, Select } from '../controls';
import type { SettingsController } from '../useSettingsController';
import { useWorkspace } from '../useWorkspace';

const ROLE_LABELS = { owner: 'Owner', admin: 'Admin', member: 'Member' } as const;

function storedRate(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

function NameRow({ ws }: { ws: ReturnType<typeof useWorkspace> }) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (editing) input.current?.focus();
  }, [editing]);

  const { signedIn, online, workspace, loading } = ws;
  const shown = workspace?.name
    ? workspace.name
    : !signedIn
      ? 'Sign in to see your workspace.'
      : !online
        ? 'Your workspace shows here when you are online.'
        : loading
          ? 'Reading your workspace…'
          : 'No workspace found for your account yet.';
  const allowed = signedIn && online && workspace !== null && workspace.role !== 'member';
  const hint = allowed
    ? null
    : !signedIn || !online
      ? 'Sign in to rename'
      : workspace?.role === 'member'
        ? 'Only an owner or admin can rename it'
        : !workspace && !loading
          ? 'Nothing to rename yet'
          : null;

  const save = async () => {
    if (saving) return;
    const invalid = validateWorkspaceName(text);
    if (invalid) {
      setError(invalid);
      return;
    }
    setSaving(true);
    const failure = await ws.rename(text);
    setSaving(false);
    if (failure) setError(failure);
    else setEditing(false);
  };

  if (editing) {
    return (
      <Row label="Name" error={error}>
        <input
          ref={input}
          className="prefs-input"
          aria-label="Workspace name"
          maxLength={WORKSPACE_NAME_MAX}
          value={text}
          onChange={(event) => {
            setText(event.target.value);
            setError(null);
          }}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              void save();
            } else if (event.key === 'Escape') {
              // Escape leaves edit mode without closing the dialog.
              event.preventDefault();
              event.stopPropagation();
              setEditing(false);
            }
          }}
        />
        <button type="button" className="prefs-button" onClick={() => setEditing(false)}>
          Cancel
        </button>
        <button type="button" className="prefs-button is-primary" disabled={saving} onClick={() => void save()}>
          {saving ? 'Saving…' : 'Save'}
        </button>
      </Row>
    );
  }
  return (
    <Row label="Name" text={shown} hint={hint}>
      <button
        type="button"
        className="prefs-button"
        disabled={!allowed}
        onClick={() => {
          setText(workspace?.name ?? '');
          setError(null);
          setEditing(true);
        }}
      >
        Rename
      </button>
    </Row>
  );
}

function RateRow({ c }: { c: SettingsController }) {
  const profile = c.profile as Record<string, unknown> | null;
  const stored = storedRate(profile?.default_hourly_rate);
  const currency = typeof profile?.currency === 'string' && profile.currency ? profile.currency.toUpperCase() : 'USD';
  const [text, setText] = useState(() => (stored ? String(stored) : ''));
  const [bad, setBad] = useState(false);
  useEffect(() => setText(stored ? String(stored) : ''), [stored]);
  const commit = () => {
    const amount = parseRate(text);
    if (amount === null) {
      setBad(true);
      return;
    }
    setBad(false);
    setText(amount ? String(amount) : '');
    if (amount !== stored) void c.persistSettings({ default_hourly_rate: amount });
  };
  return (
    <Row label="Default hourly rate" text="New projects start at this rate, unless their client has its own." error={bad ? RATE_HINT : null}>
      <input
        className="prefs-input"
        aria-label="Default hourly rate"
        inputMode="decimal"
        placeholder="No default"
        value={text}
        onChange={(event) => {
          setText(sanitizeRateInput(event.target.value));
          setBad(false);
        }}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === 'Enter') commit();
        }}
      />
      <span className="prefs-value">{currency} / hr</span>
    </Row>
  );
}

export function WorkspaceTab({ c, mirrorSource }: { c: SettingsController; mirrorSource?: MirrorSource }) {
  const ws = useWorkspace(mirrorSource);
  const profile = c.profile as Record<string, unknown> | null;
  const role = ws.workspace?.role ?? 'owner';
  const name = typeof profile?.display_name === 'string' ? profile.display_name : '';
  const email = ws.account?.email ?? (typeof profile?.email === 'string' ? profile.email : '');
  const storedCurrency = typeof profile?.currency === 'string' ? profile.currency : 'USD';
  return (
    <>
      <Section id="workspace" title="Workspace" caption="Every account is a workspace. Yours is just you for now.">
        <NameRow ws={ws} />
        <Row label="Type" text="Teams can invite people; that arrives later.">
          <span className="prefs-value">Just you</span>
        </Row>
        <Row label="Your role" text="The owner names the workspace and, with teams, invites people.">
          <span className="prefs-value">{ROLE_LABELS[role]}</span>
        </Row>
      </Section>
      <Section id="members" title="Members" caption="Just you. Inviting people arrives with teams.">
        <Row label={`${name || 'Zendaro User'} · You`} text={email || 'Not signed in'}>
          <span className="prefs-chip">{ROLE_LABELS[role]}</span>
        </Row>
      </Section>
      <Section id="billing" title="Billing defaults" caption="For new projects and billable value. Every project can still set its own.">
        <Row label="Currency" text="Amounts show in this currency. Changing it relabels them; it never converts.">
          <Select
            label="Currency"
            value={storedCurrency.toUpperCase()}
            choices={currencyChoices(storedCurrency).map((code) => ({ value: code, label: code }))}
            onChange={(code) => void c.persistSettings({ currency: code })}
          />
        </Row>
        <RateRow c={c} />
        <Row label="Rounding" text="Saved for invoices, which arrive later. Billable value uses exact time.">
          <Select
            label="Rounding"
            value={roundingRuleOf(profile?.rounding_rule)}
            choices={ROUNDING_RULES}
            onChange={(rule) => void c.persistSettings({ rounding_rule: rule })}
          />
        </Row>
      </Section>
    </>
  );
}
