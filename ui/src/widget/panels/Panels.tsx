// The panels of the widget's slot: the project menu, the note card and the status chip.
import { Icon } from '../../components/Icon/Icon';
import { projectColor } from '../widgetRules';
import { NOTE_MAX, cutName, type MenuRow, type StatusChip } from './panelRules';
import type { WidgetPanels } from './useWidgetPanels';

export function ProjectMenu(props: {
  panels: WidgetPanels;
  startOn: boolean;
  rows: MenuRow[];
  tracking: boolean;
  hasProfile: boolean;
}) {
  const { panels, startOn, rows, tracking, hasProfile } = props;
  const title = startOn ? 'Start on a project' : 'Switch project';
  return (
    <div className="widget-panel widget-menu" role="menu" aria-label={title}>
      {hasProfile && !startOn && panels.checkIns && (
        <>
          <div className="widget-menu__switch">
            <span>{`Ask me every ${panels.checkIns.intervalMinutes} minutes`}</span>
            <button
              type="button"
              role="switch"
              aria-label="Check-ins"
              aria-checked={panels.checkIns.enabled}
              className={`widget-menu__toggle${panels.checkIns.enabled ? ' is-on' : ''}`}
              onClick={panels.toggleCheckIns}
            >
              <span />
            </button>
          </div>
          <hr className="widget-menu__rule" />
        </>
      )}
      {startOn && rows.length > 0 && <div className="widget-menu__label">Start on…</div>}
      {rows.length === 0 && <div className="widget-menu__empty">No projects yet</div>}
      {rows.map((row) => (
        <button
          key={row.id}
          type="button"
          role="menuitemradio"
          aria-checked={row.checked}
          className={`widget-menu__item${row.checked ? ' is-checked' : ''}`}
          onClick={() => panels.pickProject(row.id, row.name)}
        >
          <span className="widget-menu__dot" style={{ background: projectColor(row.color) }} />
          <span className="widget-menu__name">{row.name}</span>
          {row.checked && <Icon name="check" size={14} />}
        </button>
      ))}
      <hr className="widget-menu__rule" />
      {tracking && (
        <button type="button" role="menuitem" className="widget-menu__item" onClick={() => panels.open('note')}>
          <Icon name="sticky-note" size={14} />
          <span className="widget-menu__name">Add a note</span>
        </button>
      )}
      <button type="button" role="menuitem" className="widget-menu__item" onClick={panels.allProjects}>
        <Icon name="folder" size={14} />
        <span className="widget-menu__name">All projects</span>
      </button>
    </div>
  );
}

export function NoteCard({ panels, project }: { panels: WidgetPanels; project: string }) {
  const blank = panels.draft.trim() === '';
  return (
    <div className="widget-panel widget-note" role="dialog" aria-label="Add a note">
      <div className="widget-note__title">{`On ${cutName(project, 18)}`}</div>
      <textarea
        className="widget-note__box"
        rows={2}
        maxLength={NOTE_MAX}
        placeholder="What are you on right now?"
        aria-label="Note"
        value={panels.draft}
        autoFocus
        onFocus={() => panels.setNoteFocused(true)}
        onBlur={() => panels.setNoteFocused(false)}
        onChange={(event) => panels.setDraft(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && !event.shiftKey) {
            event.preventDefault();
            void panels.saveNote();
          }
        }}
      />
      <div className="widget-note__foot">
        <span className={`widget-note__count${panels.noteError ? ' is-error' : ''}`} role={panels.noteError ? 'alert' : undefined}>
          {panels.noteError ?? `${[...panels.draft].length}/${NOTE_MAX}`}
        </span>
        <button type="button" className="widget-note__pin" disabled={blank || panels.saving} onClick={() => void panels.saveNote()}>
          Pin note
        </button>
      </div>
    </div>
  );
}

export function ChipView({ chip }: { chip: StatusChip }) {
  return (
    <div className={`widget-chip is-${chip.tone}`} role="status" data-chip-id={chip.id}>
      <Icon name={chip.icon} size={14} />
      <span>{chip.text}</span>
    </div>
  );
}
