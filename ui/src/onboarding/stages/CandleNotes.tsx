// A lit candle with the notes it would give about the chosen frustrations.
import { useEffect, useState } from 'react';
import { CandleArt } from '../../components/CandleArt';
import { IconTile } from '../kit/controls';
import { Caption, SceneStage } from '../kit/illustrations';
import type { FrustrationId } from '../model/choices';
import { useReducedMotion } from '../useReducedMotion';
import { NOTE_CYCLE_MS, notesCaption, notesFor } from './candleNotes';

export function CandleNotes({ frustrations }: { frustrations: readonly FrustrationId[] }) {
  const reduced = useReducedMotion();
  const { notes, cycling } = notesFor(frustrations);
  const [turn, setTurn] = useState(0);
  useEffect(() => {
    if (!cycling || reduced) return;
    const timer = setInterval(() => setTurn((value) => value + 1), NOTE_CYCLE_MS);
    return () => clearInterval(timer);
  }, [cycling, reduced]);
  const shown = cycling ? [notes[turn % notes.length]] : notes;
  return (
    <SceneStage scene="frustrations" className="ob-stage">
      <div className="ob-stage__column">
        <div className="ob-notes">
          <CandleArt size={112} stage={3} lit animate={!reduced} />
          <ul className="ob-notes__list">
            {shown.map((note) => (
              <li key={note.id} className="ob-stage__card ob-notes__note ob-stage__appear">
                <IconTile icon={note.icon} tone={note.tone} size={14} />
                <span className="ob-notes__text">
                  <strong>{note.label}</strong>
                  <span>{note.line}</span>
                </span>
              </li>
            ))}
          </ul>
        </div>
        <Caption>{notesCaption(frustrations)}</Caption>
      </div>
    </SceneStage>
  );
}
