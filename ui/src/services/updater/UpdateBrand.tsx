// The tracking popup's brand: the mark and "Zendaro", or what the updater is doing with a
// "Restart" once an update waits. Never shown in the widget.
import { memo, useEffect, useRef, useState, type ReactNode } from 'react';
import logoUrl from '../../assets/zendaro-logo-128.png';
import { getUpdaterService, requestUpdateRestart } from './UpdaterService';
import { updatePercent, type UpdateState } from './updateState';
import './updateBrand.css';

type BrandView =
  | { kind: 'brand' }
  | { kind: 'progress'; percent: number | null; installing: boolean }
  | { kind: 'ready' };

function brandView(state: UpdateState): BrandView {
  switch (state.phase) {
    case 'downloading':
      return { kind: 'progress', percent: updatePercent(state), installing: false };
    case 'installing':
      return { kind: 'progress', percent: null, installing: true };
    case 'ready':
      return { kind: 'ready' };
    default:
      return { kind: 'brand' };
  }
}

const sameView = (a: BrandView, b: BrandView) =>
  a.kind === b.kind &&
  (a.kind !== 'progress' || (b.kind === 'progress' && a.percent === b.percent && a.installing === b.installing));

/** Only a new kind, percentage or install flag re-renders: a download sends many more events. */
function useBrandView(enabled: boolean): BrandView {
  const [view, setView] = useState<BrandView>(() => (enabled ? brandView(getUpdaterService().getUpdateState()) : { kind: 'brand' }));
  // Compared here, not in a state updater: an update that changes nothing would still render.
  const shown = useRef(view);
  useEffect(() => {
    const show = (next: BrandView) => {
      if (sameView(shown.current, next)) return;
      shown.current = next;
      setView(next);
    };
    if (!enabled) {
      show({ kind: 'brand' });
      return;
    }
    const service = getUpdaterService();
    const follow = (state: UpdateState) => show(brandView(state));
    const stop = service.subscribeUpdateState(follow, { crossWindow: true });
    follow(service.getUpdateState());
    return stop;
  }, [enabled]);
  return view;
}

const DefaultMark = () => <img className="update-brand__mark" src={logoUrl} alt="" width={18} height={18} />;

export interface UpdateBrandProps {
  /** Off: always the plain brand. */
  enabled?: boolean;
  mark?: ReactNode;
}

export const UpdateBrand = memo(function UpdateBrand({ enabled = true, mark }: UpdateBrandProps) {
  const inert = getUpdaterService().role() === 'inert';
  const view = useBrandView(enabled && !inert);
  const shownMark = mark ?? <DefaultMark />;
  let body: ReactNode;
  let spoken = '';
  if (view.kind === 'progress') {
    const label = view.installing ? 'Installing the update' : 'Downloading the update';
    const fill = view.percent === null ? null : Math.max(0.04, view.percent / 100);
    spoken = view.installing ? 'Installing the update' : 'Updating';
    body = (
      <>
        <span className="update-brand__name">Updating</span>
        <span
          className="update-brand__bar"
          role="progressbar"
          aria-label={label}
          aria-valuemin={view.percent === null ? undefined : 0}
          aria-valuemax={view.percent === null ? undefined : 100}
          aria-valuenow={view.percent ?? undefined}
          data-indeterminate={fill === null ? '' : undefined}
        >
          <span className="update-brand__fill" style={fill === null ? undefined : { transform: `scaleX(${fill})` }} />
        </span>
      </>
    );
  } else if (view.kind === 'ready') {
    spoken = 'Update ready';
    body = (
      <>
        <span className="update-brand__name">Update ready</span>
        <button
          type="button"
          className="update-brand__restart"
          aria-label="Restart to install the update"
          data-no-drag=""
          // The popup's top bar drags the window; this button must stay a button.
          onMouseDown={(event) => event.stopPropagation()}
          onClick={() => void requestUpdateRestart()}
        >
          Restart
        </button>
      </>
    );
  } else {
    body = <span className="update-brand__name">Zendaro</span>;
  }
  return (
    <div className="update-brand" data-update={view.kind}>
      {shownMark}
      {body}
      <span className="update-brand__status" role="status" aria-live="polite">
        {spoken}
      </span>
    </div>
  );
});
