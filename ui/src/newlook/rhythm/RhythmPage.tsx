// The Your rhythm page: a name for the pattern of the last 28 days with its rule, the cards that
// open one by one as tracked days accumulate, and the last 7 days side by side.
import { Lock } from 'lucide-react';
import { useEffect, useId, useMemo, useState, type ComponentType } from 'react';
import { reformatTimesInText } from '../../services/dateKeys';
import { nextUnlock, type UnlockEntry } from '../../services/rhythm';
import { AnalyticsNav } from '../analytics/AnalyticsNav';
import { AppIcon, type AppIconProps } from '../data/AppIcon';
import { clockStore, useLiveStore } from '../data/liveStores';
import { useTimeFormat } from '../data/profileSummary';
import { currentDayKey } from '../data/rangeAggregates';
import { CARD_VIEWS, type CardProps } from './cards';
import { InfoPopover } from './InfoPopover';
import { WeekTab } from './WeekTab';
import { ShareDialog } from './share/ShareDialog';
import { useRhythmData, type RhythmData } from './useRhythmData';
import * as T from './rhythmTexts';
import './rhythm.css';

export type RhythmTab = 'portrait' | 'week';

export interface RhythmPageProps {
  navigate: (route: string, options?: { replace?: boolean }) => void;
  initialTab?: RhythmTab;
  /** The app icon the cards draw. */
  icon?: ComponentType<AppIconProps>;
}

function Progress({ value, max, label }: { value: number; max: number; label: string }) {
  const now = Math.max(0, Math.min(value, max));
  return (
    <div className="nl-rhythm-progress" role="progressbar" aria-label={label} aria-valuemin={0} aria-valuemax={max} aria-valuenow={now}>
      <span style={{ width: `${max > 0 ? (now / max) * 100 : 0}%` }} />
    </div>
  );
}

function ProfileCard({ data, format }: { data: RhythmData; format: string }) {
  const { persona, schedule, trackedAll, facts } = data;
  const unlocked = schedule.find((entry) => entry.id === 'portrait')?.unlocked ?? false;
  const named = unlocked && persona.enoughDays;
  const showsRule = named && persona.main.rule !== null;
  return (
    <section className="nl-rhythm-card nl-rhythm-profile" aria-label="Your rhythm portrait">
      <p className="nl-eyebrow">{T.PROFILE_EYEBROW}</p>
      {!unlocked ? (
        <>
          <h2 className="nl-rhythm-name">{T.SHAPING_TITLE}</h2>
          <p className="nl-rhythm-signature" aria-hidden="true">&nbsp;</p>
          <p className="nl-rhythm-copy">{T.SHAPING_TEXT}</p>
          <ul className="nl-rhythm-chips">
            <li className="nl-rhythm-chip is-quiet">{T.shapingChip(trackedAll)}</li>
          </ul>
        </>
      ) : named ? (
        <>
          <h2 className="nl-rhythm-name">{persona.main.name}</h2>
          <p className="nl-rhythm-signature">{persona.main.signature}</p>
          <p className="nl-rhythm-copy">{reformatTimesInText(persona.main.evidence, format)}</p>
          <ul className="nl-rhythm-chips" aria-label={T.CHIPS_LABEL}>
            <li className="nl-rhythm-chip">{T.daysChip(facts.days.length, facts.window.days)}</li>
            {persona.also.map((also) => (
              <li key={also.id} className="nl-rhythm-chip">
                {T.alsoChip(also.name)}
              </li>
            ))}
          </ul>
        </>
      ) : (
        <>
          <h2 className="nl-rhythm-name">{T.FEW_TITLE}</h2>
          <p className="nl-rhythm-signature">{T.FEW_SIGNATURE}</p>
          <p className="nl-rhythm-copy">{T.FEW_TEXT}</p>
        </>
      )}
      <div className="nl-rhythm-footnote">
        <p>{T.FOOTNOTE}</p>
        {unlocked ? (
          <InfoPopover title={showsRule ? T.whyTitle(persona.main.name) : T.HOW_CHOSEN} label={persona.enoughDays ? T.WHY_LABEL : T.HOW_CHOSEN}>
            {showsRule ? <p className="nl-rhythm-rule">{reformatTimesInText(persona.main.rule!, format)}</p> : null}
            <p>{T.HOW_CHOSEN_TEXT}</p>
          </InfoPopover>
        ) : null}
      </div>
    </section>
  );
}

function NextUnlockCard({ data }: { data: RhythmData }) {
  const next = nextUnlock(data.schedule);
  return (
    <section className="nl-rhythm-card nl-rhythm-next" aria-label={T.NEXT_UNLOCK}>
      <p className="nl-eyebrow">{T.NEXT_UNLOCK}</p>
      {next ? (
        <>
          <h2>{next.title}</h2>
          <p>{T.nextDayLine(next.day, next.text)}</p>
          <Progress value={data.trackedAll} max={next.day} label={T.towardLabel(next.title)} />
          <p className="nl-rhythm-muted">{T.soFarLine(data.trackedAll)}</p>
        </>
      ) : (
        <>
          <h2>{T.ALL_OPEN}</h2>
          <p className="nl-rhythm-muted">{T.ALL_OPEN_TEXT}</p>
        </>
      )}
    </section>
  );
}

function ScheduledCard({ entry, view }: { entry: UnlockEntry; view: CardProps }) {
  const title = T.CARD_TITLES[entry.id] ?? entry.title;
  const wide = entry.id === 'peak' ? ' is-wide' : '';
  const trackedAll = view.data.trackedAll;
  const Open = CARD_VIEWS[entry.id];
  if (entry.unlocked && Open) return <Open {...view} />;
  return (
    <section className={`nl-rhythm-card is-locked${wide}`} aria-label={T.lockedLabel(title, entry.text)} data-card={entry.id}>
      <div className="nl-rhythm-card-head">
        <h2>{title}</h2>
        <Lock size={15} aria-hidden="true" className="nl-rhythm-lock" />
      </div>
      <p>{entry.text}</p>
      <p className="nl-rhythm-muted">{T.opensOn(entry.day)}</p>
      <Progress value={trackedAll} max={entry.day} label={T.towardLabel(title)} />
    </section>
  );
}

function PortraitTab({ view }: { view: CardProps }) {
  const { data, format } = view;
  const byId = new Map(data.schedule.map((entry) => [entry.id, entry]));
  return (
    <>
      <div className="nl-rhythm-top">
        <ProfileCard data={data} format={format} />
        <NextUnlockCard data={data} />
      </div>
      <div className="nl-rhythm-grid">
        {T.CARD_ORDER.map((id) => {
          const entry = byId.get(id);
          return entry ? <ScheduledCard key={id} entry={entry} view={view} /> : null;
        })}
      </div>
    </>
  );
}

function useToday(): string {
  // The clock text changes once a minute, so the page turns to a new day at midnight.
  const clockText = useLiveStore(clockStore, (state) => state.clock);
  return useMemo(() => currentDayKey(), [clockText]); // eslint-disable-line react-hooks/exhaustive-deps
}

export function RhythmPage({ navigate, initialTab = 'portrait', icon = AppIcon }: RhythmPageProps) {
  const today = useToday();
  const data = useRhythmData(today);
  const format = useTimeFormat();
  const [tab, setTab] = useState<RhythmTab>(initialTab);
  const [sharing, setSharing] = useState(false);
  useEffect(() => setTab(initialTab), [initialTab]);
  const ids = useId();
  const hintId = `${ids}-share`;
  const portraitOpen = data.schedule.find((entry) => entry.id === 'portrait')?.unlocked ?? false;
  const canShare = data.ready && portraitOpen && data.persona.enoughDays;
  const choose = (next: RhythmTab) => {
    setTab(next);
    navigate(next === 'week' ? 'rhythm/week' : 'rhythm', { replace: true });
  };
  const tabs: Array<[RhythmTab, string]> = [
    ['portrait', T.PORTRAIT_TAB],
    ['week', T.WEEK_TAB],
  ];
  return (
    <div className="nl-rhythm" aria-busy={!data.ready}>
      <header className="nl-rhythm-head">
        <AnalyticsNav current="rhythm" navigate={navigate} />
        <div className="nl-rhythm-title">
          <div>
            <p className="nl-eyebrow">{T.PAGE_EYEBROW}</p>
            <h1>{T.PAGE_TITLE}</h1>
            <p className="nl-rhythm-lead">{T.PAGE_LEAD}</p>
          </div>
          <div className="nl-rhythm-tools">
            <InfoPopover title={T.HOW_MADE_TITLE} label={T.HOW_MADE_LABEL} text={T.HOW_MADE_TITLE}>
              {T.HOW_MADE.map((text) => (
                <p key={text}>{text}</p>
              ))}
            </InfoPopover>
            <span className="nl-rhythm-share" title={canShare ? undefined : T.SHARE_LOCKED}>
              <button
                type="button"
                className="nl-rhythm-share-button"
                disabled={!canShare}
                aria-describedby={canShare ? undefined : hintId}
                onClick={() => {
                  performance.mark('rhythm:share-click');
                  setSharing(true);
                }}
              >
                {T.SHARE}
              </button>
              {canShare ? null : (
                <span id={hintId} hidden>
                  {T.SHARE_LOCKED}
                </span>
              )}
            </span>
          </div>
        </div>
      </header>
      <div className="nl-rhythm-tabs">
        <div role="tablist" aria-label={T.VIEWS_LABEL}>
          {tabs.map(([id, label]) => (
            <button
              key={id}
              type="button"
              role="tab"
              id={`${ids}-${id}`}
              aria-selected={tab === id}
              aria-controls={`${ids}-panel`}
              tabIndex={tab === id ? 0 : -1}
              className={tab === id ? 'is-current' : undefined}
              onClick={() => choose(id)}
              onKeyDown={(event) => {
                if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
                event.preventDefault();
                const other = id === 'portrait' ? 'week' : 'portrait';
                choose(other);
                document.getElementById(`${ids}-${other}`)?.focus();
              }}
            >
              {label}
            </button>
          ))}
        </div>
        <p className="nl-rhythm-window">{tab === 'week' ? T.weekWindowLine(data.week.text) : T.portraitWindowLine(data.facts.window.text)}</p>
      </div>
      {!data.ready ? (
        <div className="nl-rhythm-busy" role="status" aria-label={T.BUSY_LABEL}>
          <span />
          <span />
          <span />
        </div>
      ) : (
        <>
          <div role="tabpanel" id={`${ids}-panel`} aria-labelledby={`${ids}-${tab}`} className="nl-rhythm-panel">
            {tab === 'week' ? <WeekTab week={data.week} format={format} /> : <PortraitTab view={{ data, format, icon, openWeek: () => choose('week') }} />}
          </div>
          <footer className="nl-rhythm-footer">
            <p>{T.FOOTER}</p>
            <button type="button" onClick={() => navigate('reports')}>
              {T.EXPLORE}
            </button>
          </footer>
        </>
      )}
      {sharing && canShare ? <ShareDialog persona={data.persona} facts={data.facts} format={format} onClose={() => setSharing(false)} /> : null}
    </div>
  );
}

