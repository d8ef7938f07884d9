// Still pictures of every widget state, drawn with the widget's own parts: a lit candle, the pill,
// the tools and the slot's card, menu, note or chip. Each is a figure whose picture takes no
// pointer, focus or reading; only its title and text are read out.
import { memo, type ReactNode } from 'react';
import { CandleArt, useCandleTuning } from '../../components/CandleArt';
import type { CandleTuning } from '../../components/CandleArt';
import { Card, CardButtonRow } from '../cards/Card';
import { CheckInFormCard } from '../cards/CheckInForm';
import { Ring, VisualView } from '../cards/VisualView';
import { momentPresentation } from '../cards/presentation';
import type { CheckInFormView } from '../cards/useCheckInForm';
import { ChipView, NoteCard, ProjectMenu } from '../panels/Panels';
import type { WidgetPanels } from '../panels/useWidgetPanels';
import { pillView, toolsView } from '../widgetRules';
import { previewStills, type PreviewContext, type StillCard, type StillSlot, type StillState } from './previewStates';
import '../cards/cards.css';
import '../desktopWidget.css';
import './widgetPreviews.css';

export const STILL_CANDLE_STAGE = 9;
const nothing = () => undefined;

const stillForm: CheckInFormView = {
  messageId: null,
  draft: '',
  previous: null,
  saving: false,
  error: null,
  composing: false,
  setDraft: nothing,
  setFocused: nothing,
  save: async () => undefined,
};

function stillPanels(draft: string, checkIns: WidgetPanels['checkIns']): WidgetPanels {
  return {
    panel: null,
    chip: null,
    checkIns,
    draft,
    noteError: null,
    saving: false,
    noteFocused: false,
    open: nothing,
    close: nothing,
    showChip: nothing,
    clearChip: nothing,
    pickProject: nothing,
    toggleCheckIns: nothing,
    allProjects: nothing,
    setDraft: nothing,
    setNoteFocused: nothing,
    saveNote: async () => undefined,
    hidden: nothing,
  };
}

function StillMessage({ card, beside, visual }: { card: StillCard; beside?: ReactNode; visual?: ReactNode }) {
  const look = momentPresentation(card.moment)!;
  return (
    <Card
      badge={look.badge}
      icon={look.icon}
      tone={look.tone}
      text={card.text}
      asks={card.buttons.buttons.length > 0}
      onClose={nothing}
      moment={card.moment}
      beside={beside}
      line={card.line}
      visual={visual}
      actions={<CardButtonRow buttons={card.buttons} onPress={nothing} />}
    />
  );
}

function slotNode(slot: StillSlot): ReactNode {
  switch (slot.kind) {
    case 'none':
      return null;
    case 'check-in': {
      const look = momentPresentation('check-in')!;
      return (
        <CheckInFormCard
          form={stillForm}
          question={slot.question}
          line={slot.line}
          icon={look.icon}
          tone={look.tone}
          badge={look.badge}
          held={false}
          id="still-check-in"
          onAction={nothing}
          onClose={nothing}
        />
      );
    }
    case 'away':
      return <StillMessage card={slot.card} visual={<VisualView visual={{ kind: 'away', from: slot.from, away: slot.away, now: slot.to, color: slot.color }} glyph={null} />} />;
    case 'chip':
      return <ChipView chip={slot.chip} />;
    case 'menu':
      return <ProjectMenu panels={stillPanels('', slot.checkIn)} startOn={false} rows={slot.rows} tracking hasProfile={slot.checkIn !== null} />;
    case 'note':
      return <NoteCard panels={stillPanels(slot.draft, null)} project={slot.project} />;
    case 'suggest':
      return <StillMessage card={slot.card} visual={<VisualView visual={{ kind: 'app', app: slot.app, project: slot.project, color: slot.color }} glyph={null} />} />;
    case 'goal':
      return <StillMessage card={slot.card} beside={<Ring label={slot.goal} tone="productive" unwindMs={null} />} />;
  }
}

function Still({ still, context, tuning }: { still: StillState; context: PreviewContext; tuning: CandleTuning }) {
  const pill = pillView({
    isTracking: true,
    onBreak: false,
    activityStatus: 'active',
    projectName: context.project.name,
    projectColor: context.project.color,
    liveTotalSeconds: 0,
    breakCountdownSeconds: null,
  });
  const tools = toolsView({ isTracking: true, onBreak: false });
  const slot = slotNode(still.slot);
  return (
    <figure className="widget-still" data-still={still.key}>
      <div className="widget-still__stage" inert aria-hidden="true">
        <div className={`desktop-widget widget-still__widget is-left${still.open ? ' is-open' : ''}`} data-slot={slot ? 'shown' : 'empty'}>
          {slot && <div className="widget-still__slot">{slot}</div>}
          <div className="desktop-widget__stack">
            <div className="desktop-widget__head">
              <span className="widget-still__candle">
                <CandleArt size={52} stage={STILL_CANDLE_STAGE} lit animate={false} tuning={tuning} />
              </span>
            </div>
            <div className="desktop-widget__bar">
              <div className="desktop-widget__pill widget-still__pill">
                <span className={`desktop-widget__dot is-${pill.dot}`} style={pill.dotColor ? { background: pill.dotColor } : undefined} />
                <span className="desktop-widget__name">{pill.name}</span>
                <span className="desktop-widget__time">{context.todayText}</span>
              </div>
            </div>
            <div className="desktop-widget__tools">
              {[tools.toggle, tools.pause].map((tool) => (
                <span key={tool.label} className={`desktop-widget__tool${tool.active ? ' is-active' : ''}`}>
                  {tool.text}
                </span>
              ))}
            </div>
          </div>
        </div>
      </div>
      <figcaption className="widget-still__caption">
        <span className="widget-still__title">{still.title}</span>
        <span className="widget-still__body">{still.body}</span>
      </figcaption>
    </figure>
  );
}

/** The nine stills; drawn again only when the context changes. */
export const WidgetPreviews = memo(function WidgetPreviews({ context, className }: { context: PreviewContext; className?: string }) {
  const tuning = useCandleTuning();
  const stills = previewStills(context);
  return (
    <div className={['widget-stills', className].filter(Boolean).join(' ')} data-stills={stills.length}>
      {stills.map((still) => (
        <Still key={still.key} still={still} context={context} tuning={tuning} />
      ))}
    </div>
  );
});
