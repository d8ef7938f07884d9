// "calendar/edit": one day's notes, timeline and timesheet, up to today.
import { useState } from 'react';
import { Icon } from '../../components/Icon';
import { addDaysToKey, todayKey } from '../../services/dateKeys';
import { PageCard } from './pageSlots';

export const FUTURE_DAY_TEXT = 'Entries can be edited up to today.';

export function EntryEditor({ onBack }: { onBack: () => void }) {
  const today = todayKey();
  const [day, setDay] = useState(today);
  const [notice, setNotice] = useState('');
  const pick = (key: string) => {
    if (!key) return;
    if (key > today) {
      setDay(today);
      setNotice(FUTURE_DAY_TEXT);
      return;
    }
    setNotice('');
    setDay(key);
  };
  return (
    <section className="nl-entry-editor" aria-labelledby="nl-entry-editor-title">
      <header className="nl-page-head">
        <button type="button" className="nl-ghost" onClick={onBack}>
          <Icon name="arrow-left" size={16} />
          Back to calendar
        </button>
        <h1 id="nl-entry-editor-title">Edit entries</h1>
        <p className="nl-caption">Notes, the timeline and the timesheet, day by day. Saved on this device.</p>
      </header>
      <div className="nl-day-picker">
        <button type="button" className="nl-icon-button" aria-label="Previous day" title="Previous day" onClick={() => pick(addDaysToKey(day, -1))}>
          <Icon name="chevron-left" size={16} />
        </button>
        <label>
          <span className="nl-visually-hidden">Day to edit</span>
          <input type="date" aria-label="Day to edit" value={day} max={today} onChange={(event) => pick(event.target.value)} />
        </label>
        <button type="button" className="nl-icon-button" aria-label="Next day" title="Next day" disabled={day >= today} onClick={() => pick(addDaysToKey(day, 1))}>
          <Icon name="chevron-right" size={16} />
        </button>
        {day !== today && (
          <button type="button" className="nl-ghost" onClick={() => pick(today)}>
            Today
          </button>
        )}
      </div>
      {notice && <p className="nl-caption" role="status">{notice}</p>}
      <PageCard title="Workbook" data-day={day} />
    </section>
  );
}
