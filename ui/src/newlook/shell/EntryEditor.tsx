// "calendar/edit": one day's notes, timeline and timesheet, up to today.
import { useCallback, useState } from 'react';
import { Icon } from '../../components/Icon';
import { todayKey } from '../../services/dateKeys';
import { WorkbookPage } from '../workbook/WorkbookPage';

export const FUTURE_DAY_TEXT = 'Entries can be edited up to today.';

export function EntryEditor({ onBack, initialDay }: { onBack: () => void; initialDay?: string }) {
  // The calendar's day; a later one comes back to today with the notice, as a later pick does.
  const later = Boolean(initialDay && initialDay > todayKey());
  const [day, setDay] = useState(() => (initialDay && !later ? initialDay : todayKey()));
  const [notice, setNotice] = useState(later ? FUTURE_DAY_TEXT : '');
  // The workbook picks its own day; this keeps the editor's day in step and brings a later one back.
  const pick = useCallback((key: string) => {
    if (!key) return;
    const today = todayKey();
    if (key > today) {
      setDay(today);
      setNotice(FUTURE_DAY_TEXT);
      return;
    }
    setNotice('');
    setDay(key);
  }, []);
  const today = todayKey();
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
      {notice && <p className="nl-caption" role="status">{notice}</p>}
      <WorkbookPage initialDateKey={day > today ? today : day} onDateChange={pick} />
    </section>
  );
}
