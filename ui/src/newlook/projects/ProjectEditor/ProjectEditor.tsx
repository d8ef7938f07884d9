// The dialog that creates or edits a project: name, colour, client, billing and its amount.
// An edit sends billing only when it changed, so the store rebuilds totals only then.
import { useId, useState } from 'react';
import * as db from '../../../services/localDb';
import type { ClientRecord, ProjectRecord } from '../../data/projectModel';
import { EditorDialog } from '../kit/EditorDialog';
import { failureText } from '../kit/failureText';
import {
  FEE_INPUT_LENGTH,
  RATE_INPUT_LENGTH,
  billingError,
  billingPatch,
  currencySymbol,
  parseAmount,
  prefillRate,
  prefillText,
  sanitizeAmountInput,
  type BillingMethod,
} from './editorRules';

export const PRESET_COLORS = ['#e9a45a', '#60bb98', '#809de0', '#d77a61', '#b58ad6', '#d9b44a', '#5fb3c4', '#99958e'] as const;
export const NEW_PROJECT_COLOR = PRESET_COLORS[3];
const NAME_LENGTH = 48;

export const EDITOR_TEXTS = {
  nameMissing: 'Give the project a name.',
  duplicate: 'You already have a project with this name.',
  nameHint: 'Shown in every picker, the Calendar and reports.',
  saveFailed: 'The project could not be saved.',
  privacy: 'Only you can see your projects.',
  noClients: 'Optional. Add clients on the Clients tab.',
} as const;

export interface ProjectEditorProps {
  project?: ProjectRecord | null;
  projects: readonly ProjectRecord[];
  clients: readonly ClientRecord[];
  currency: string;
  defaultRate?: number;
  onClose: () => void;
  onSaved: (saved: { id: string; name: string }) => void;
}

const BILLING_OPTIONS: Array<{ value: BillingMethod; label: string }> = [
  { value: 'hourly', label: 'Hourly' },
  { value: 'fixed', label: 'Fixed fee' },
  { value: 'none', label: 'Non-billable' },
];

function storedClientId(project: ProjectRecord | null | undefined): string {
  if (!project) return '';
  if (project.clientId) return project.clientId;
  // A client the list no longer knows still belongs to the project.
  const raw = project.raw?.client_id;
  return typeof raw === 'string' ? raw : '';
}

function amountHint(editing: boolean, billing: BillingMethod): string {
  if (editing) {
    const applies = 'Applies to every hour on this project, past and future.';
    return billing === 'none' ? `Time is tracked, never billed. ${applies}` : applies;
  }
  if (billing === 'hourly') return 'Every hour on this project bills at this rate.';
  if (billing === 'fixed') return 'One fee for the whole project.';
  return 'Time is tracked, never billed.';
}

export function ProjectEditor({ project, projects, clients, currency, defaultRate = 0, onClose, onSaved }: ProjectEditorProps) {
  const editing = Boolean(project);
  const ids = useId();
  const [name, setName] = useState(project?.name ?? '');
  const [color, setColor] = useState(project?.color ?? NEW_PROJECT_COLOR);
  const [clientId, setClientId] = useState(storedClientId(project));
  const [billing, setBilling] = useState<BillingMethod>(project?.billing ?? 'none');
  const [rateText, setRateText] = useState(() => prefillText(project && project.rate > 0 ? project.rate : defaultRate));
  const [rateTyped, setRateTyped] = useState(false);
  const [feeText, setFeeText] = useState(project && project.fee > 0 ? String(project.fee) : '');
  const [submitted, setSubmitted] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const trimmed = name.trim();
  const duplicate = trimmed !== '' && projects.some((other) => other.id !== project?.id && other.name.trim().toLowerCase() === trimmed.toLowerCase());
  const amount = parseAmount(billing === 'fixed' ? feeText : rateText);
  const billingProblem = billingError(billing, amount);

  const ownColor = project?.color.toLowerCase();
  const swatches: string[] = ownColor && !(PRESET_COLORS as readonly string[]).includes(ownColor) ? [project!.color, ...PRESET_COLORS] : [...PRESET_COLORS];

  const startClient = storedClientId(project);
  const archivedOption = startClient && !clients.some((client) => client.id === startClient) ? { id: startClient, name: project?.client ? `${project.client} (archived)` : 'Its client' } : null;
  const sortedClients = [...clients].sort((a, b) => a.name.localeCompare(b.name, undefined, { sensitivity: 'base' }));

  const pickClient = (id: string) => {
    setClientId(id);
    if (editing || rateTyped) return;
    const client = clients.find((c) => c.id === id) ?? null;
    setRateText(prefillText(prefillRate(client, defaultRate)));
    if (client && client.rate > 0 && billing === 'none') setBilling('hourly');
  };

  const save = async (close: () => void) => {
    setSubmitted(true);
    if (!trimmed || duplicate || billingProblem || saving) return;
    setSaving(true);
    setError(null);
    try {
      if (project) {
        const patch = billingPatch(project, billing, amount);
        await db.updateProject(project.id, { name: trimmed, color, ...(patch ?? {}) });
        if (clientId !== startClient) await db.setProjectClient(project.id, clientId || null);
        onSaved({ id: project.id, name: trimmed });
      } else {
        const made = await db.createProject({
          name: trimmed,
          color,
          billing_method: billing,
          rate: billing === 'none' ? undefined : amount,
          client_id: clientId || null,
        });
        onSaved({ id: made.id, name: made.name || trimmed });
      }
      close();
    } catch (failure) {
      setSaving(false);
      setError(failureText(failure, EDITOR_TEXTS.saveFailed));
    }
  };

  const nameHint = submitted && !trimmed ? EDITOR_TEXTS.nameMissing : duplicate ? EDITOR_TEXTS.duplicate : EDITOR_TEXTS.nameHint;
  const symbol = currencySymbol(currency);
  return (
    <EditorDialog
      eyebrow={project?.name || 'Your projects'}
      title={editing ? 'Edit project' : 'New project'}
      note={error ?? EDITOR_TEXTS.privacy}
      saveLabel={editing ? 'Save changes' : 'Create project'}
      saving={saving}
      onSave={save}
      onClose={onClose}
    >
      <label className="pp-field">
        <span className="pp-label">Name</span>
        <input
          autoFocus
          type="text"
          value={name}
          maxLength={NAME_LENGTH}
          placeholder="e.g. Brand refresh"
          aria-invalid={(submitted && !trimmed) || duplicate || undefined}
          aria-describedby={`${ids}-name`}
          onChange={(event) => setName(event.target.value)}
        />
        <span className={(submitted && !trimmed) || duplicate ? 'pp-hint is-error' : 'pp-hint'} id={`${ids}-name`}>{nameHint}</span>
      </label>

      <div className="pp-field">
        <span className="pp-label" id={`${ids}-colour`}>Colour</span>
        <div className="pp-swatches" role="radiogroup" aria-label="Project colour">
          {swatches.map((swatch) => {
            const selected = color.toLowerCase() === swatch.toLowerCase();
            return (
              <button
                key={swatch}
                type="button"
                role="radio"
                aria-checked={selected}
                aria-label={`Colour ${swatch}`}
                className={selected ? 'pp-swatch is-selected' : 'pp-swatch'}
                style={{ background: swatch }}
                onClick={() => setColor(swatch)}
              />
            );
          })}
        </div>
      </div>

      <label className="pp-field">
        <span className="pp-label">Client</span>
        <select className="pp-select" value={clientId} onChange={(event) => pickClient(event.target.value)}>
          <option value="">No client</option>
          {sortedClients.map((client) => (
            <option key={client.id} value={client.id}>{client.name}</option>
          ))}
          {archivedOption && <option value={archivedOption.id}>{archivedOption.name}</option>}
        </select>
        {clients.length === 0 && !archivedOption && <span className="pp-hint">{EDITOR_TEXTS.noClients}</span>}
      </label>

      <div className="pp-field">
        <span className="pp-label">Billing</span>
        <div className="pp-segment" role="group" aria-label="Billing">
          {BILLING_OPTIONS.map((option) => (
            <button key={option.value} type="button" aria-pressed={billing === option.value} onClick={() => setBilling(option.value)}>
              {option.label}
            </button>
          ))}
        </div>
      </div>

      <label className="pp-field">
        <span className="pp-label">{billing === 'fixed' ? 'Fee' : 'Rate'}</span>
        <span className="pp-amount">
          <span className="pp-amount-sign">{symbol}</span>
          {billing === 'fixed' ? (
            <input type="text" inputMode="decimal" value={feeText} placeholder="4,800.00" onChange={(event) => setFeeText(sanitizeAmountInput(event.target.value, FEE_INPUT_LENGTH))} />
          ) : (
            <input
              type="text"
              inputMode="decimal"
              value={billing === 'hourly' ? rateText : ''}
              disabled={billing === 'none'}
              placeholder={billing === 'none' ? 'No rate' : '85.00'}
              onChange={(event) => {
                setRateTyped(true);
                setRateText(sanitizeAmountInput(event.target.value, RATE_INPUT_LENGTH));
              }}
            />
          )}
          <span className="pp-amount-unit">{billing === 'fixed' ? 'total' : '/ hr'}</span>
        </span>
        <span className={submitted && billingProblem ? 'pp-hint is-error' : 'pp-hint'}>{submitted && billingProblem ? billingProblem : amountHint(editing, billing)}</span>
      </label>

      <div className="pp-field-pair">
        <div className="pp-field">
          <span className="pp-label">Currency</span>
          <span className="pp-readonly">{currency}<span className="pp-muted"> · Your currency</span></span>
        </div>
        <label className="pp-field">
          <span className="pp-label">Budget</span>
          <input type="text" disabled value="" placeholder="Add a budget" />
          <span className="pp-hint">Arrives with tasks</span>
        </label>
      </div>
    </EditorDialog>
  );
}
