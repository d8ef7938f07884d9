// The working days and the working hours.
import { DAY_CHOICES, type DayId } from '../../model/choices';
import { FIELD_IDS, type StepScreen } from '../../flow/stepScreen';
import { WeekCard } from '../../stages/WeekCard';
import { hoursPatch, readHours } from './hoursTrack';
import { WorkingHoursRange } from './WorkingHoursRange';

const FULL_NAMES: Record<DayId, string> = {
  monday: 'Monday', tuesday: 'Tuesday', wednesday: 'Wednesday', thursday: 'Thursday', friday: 'Friday', saturday: 'Saturday', sunday: 'Sunday',
};

/** The days with one added or removed, kept in week order. */
export function toggledDay(days: readonly DayId[], day: DayId): DayId[] {
  const set = new Set(days);
  if (set.has(day)) set.delete(day);
  else set.add(day);
  return DAY_CHOICES.map((choice) => choice.id).filter((id) => set.has(id));
}

export const scheduleStep: StepScreen = {
  Body: ({ answers, update, timeFormat }) => {
    const hours = readHours(answers);
    return (
      <div className="ob-journey__rows">
        <div className="ob-journey__row">
          <h2 className="ob-journey__row-label" id="journey-days-label">Working days</h2>
          <div role="group" aria-labelledby="journey-days-label" className="ob-days">
            {DAY_CHOICES.map((day) => {
              const on = answers.days.includes(day.id);
              return (
                <button
                  key={day.id}
                  id={FIELD_IDS.day(day.id)}
                  type="button"
                  className={['ob-days__day', on ? 'is-selected' : ''].filter(Boolean).join(' ')}
                  aria-pressed={on}
                  aria-label={FULL_NAMES[day.id]}
                  onClick={() => update((current) => ({ ...current, days: toggledDay(current.days, day.id) }))}
                >
                  {day.label}
                </button>
              );
            })}
          </div>
        </div>
        <WorkingHoursRange
          start={hours.start}
          end={hours.end}
          timeFormat={timeFormat}
          onChange={(next) =>
            update((current) => {
              const patch = hoursPatch(current, next);
              return patch.start === undefined && patch.end === undefined ? current : { ...current, ...patch };
            })
          }
        />
      </div>
    );
  },
  Stage: ({ answers }) => <WeekCard answers={answers} />,
};
