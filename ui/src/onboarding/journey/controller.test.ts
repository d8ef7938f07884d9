import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { JourneySnapshot } from '../model/snapshot';
import { OnboardingJourney, type JourneyState } from './controller';
import { JourneyUserError } from './errors';
import { answeredJourney } from './testFakes';

const snapshotAt = (step: JourneySnapshot['step'], patch = {}): JourneySnapshot => ({ version: 4, step, answers: answeredJourney(patch) });

function deferred<T = void>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

function journeyWith(adapter: Partial<ConstructorParameters<typeof OnboardingJourney>[0]['adapter']> = {}) {
  const states: JourneyState[] = [];
  const background = vi.fn();
  const full = {
    load: vi.fn(async () => snapshotAt('work')),
    save: vi.fn(async () => undefined),
    finish: vi.fn(async () => undefined),
    ...adapter,
  };
  const journey = new OnboardingJourney({ adapter: full, platform: 'linux', onState: (s) => states.push(s), onBackgroundError: background });
  return { journey, states, background, adapter: full };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('loading', () => {
  it('a load past 15000 ms fails with its text to onBackgroundError', async () => {
    const { journey, background } = journeyWith({ load: () => new Promise(() => undefined) });
    const loading = journey.load();
    expect(journey.getState().phase).toBe('loading');
    await vi.advanceTimersByTimeAsync(14999);
    expect(journey.getState().phase).toBe('loading');
    await vi.advanceTimersByTimeAsync(1);
    await loading;
    expect(journey.getState().phase).toBe('failed');
    expect((background.mock.calls[0][0] as Error).message).toBe('Loading the journey timed out');
  });

  it('an older load finishing last is dropped', async () => {
    const first = deferred<JourneySnapshot>();
    const second = deferred<JourneySnapshot>();
    const loads = [first.promise, second.promise];
    const { journey } = journeyWith({ load: () => loads.shift()! });
    const a = journey.load();
    const b = journey.load();
    second.resolve(snapshotAt('tracker'));
    await b;
    first.resolve(snapshotAt('source'));
    await a;
    expect(journey.getState()).toMatchObject({ phase: 'ready', snapshot: { step: 'tracker' } });
  });

  it('a failed load can be tried again', async () => {
    const { journey, adapter } = journeyWith({ load: vi.fn(async () => Promise.reject(new Error('store closed'))) });
    await journey.load();
    expect(journey.getState().phase).toBe('failed');
    vi.mocked(adapter.load).mockResolvedValueOnce(snapshotAt('help'));
    await journey.load();
    expect(journey.getState()).toMatchObject({ phase: 'ready', snapshot: { step: 'help' } });
  });
});

describe('moves', () => {
  it('two quick continues run one', async () => {
    const { journey, adapter } = journeyWith();
    await journey.load();
    const gate = deferred();
    vi.mocked(adapter.save).mockImplementationOnce(() => gate.promise);
    const first = journey.next();
    const second = journey.next();
    expect(journey.getState().busy).toBe(true);
    gate.resolve();
    await Promise.all([first, second]);
    expect(adapter.save).toHaveBeenCalledTimes(1);
    expect(adapter.save).toHaveBeenCalledWith(expect.objectContaining({ step: 'tracker' }), { kind: 'continue', from: 'work' });
    expect(journey.getState()).toMatchObject({ busy: false, snapshot: { step: 'tracker' } });
  });

  it('a refused continue shows the message and fix, and saves nothing', async () => {
    const { journey, adapter } = journeyWith({ load: async () => snapshotAt('recap', { practiceSeconds: 0, lesson: { reveal: 0, lit: false, widget: 0, shortcutDone: false } }) });
    await journey.load();
    await journey.next();
    expect(journey.getState()).toMatchObject({ error: 'Do the 15-second practice first. This step shows your own time.', errorFix: 'timer' });
    expect(adapter.save).not.toHaveBeenCalled();
    journey.update({ practiceSeconds: 4 });
    expect(journey.getState()).toMatchObject({ error: null, errorFix: null });
  });

  it.each([
    ['a JourneyUserError shows its message', new JourneyUserError('This project already has tracked time. Change its billing later on the Projects page.'), 'This project already has tracked time. Change its billing later on the Projects page.'],
    ['any other error shows the fixed text', new Error('SQLITE_BUSY'), 'Couldn’t save this step. Please try again.'],
  ])('a failed continue keeps the step: %s', async (_name, error, shown) => {
    const { journey, background } = journeyWith({ save: vi.fn(async () => Promise.reject(error)) });
    await journey.load();
    await journey.next();
    expect(journey.getState()).toMatchObject({ busy: false, error: shown, snapshot: { step: 'work' } });
    expect(background).toHaveBeenCalledWith(error);
  });

  it('a failed finish shows its text and stays ready', async () => {
    const { journey } = journeyWith({ load: async () => snapshotAt('savings'), finish: vi.fn(async () => Promise.reject(new Error('x'))) });
    await journey.load();
    await journey.next();
    expect(journey.getState()).toMatchObject({ phase: 'ready', busy: false, error: 'Couldn’t finish setting up. Please try again.' });
  });

  it('continuing from the last step finishes with the new answers', async () => {
    const { journey, adapter } = journeyWith({ load: async () => snapshotAt('savings') });
    await journey.load();
    await journey.next();
    expect(adapter.finish).toHaveBeenCalledWith(expect.objectContaining({ firstName: 'Ana' }), 'savings');
    expect(journey.getState().phase).toBe('finished');
  });

  it('back shows at once though its save fails', async () => {
    const { journey, background } = journeyWith({ save: vi.fn(async () => Promise.reject(new Error('disk'))) });
    await journey.load();
    const saving = journey.back();
    expect(journey.getState().snapshot?.step).toBe('help');
    await saving;
    expect(journey.getState()).toMatchObject({ snapshot: { step: 'help' }, error: null });
    expect(background).toHaveBeenCalledTimes(1);
  });

  it('jump to the current step or a hidden one does nothing; to a shown one it saves as a jump', async () => {
    const { journey, adapter } = journeyWith({ load: async () => snapshotAt('recap') });
    await journey.load();
    await journey.jump('recap');
    await journey.jump('mac');
    expect(adapter.save).not.toHaveBeenCalled();
    await journey.jump('timer');
    expect(adapter.save).toHaveBeenCalledWith(expect.objectContaining({ step: 'timer' }), { kind: 'jump', from: 'recap' });
  });

  it('update during a save gets the fill-ins of the move', async () => {
    const { journey, adapter } = journeyWith({ load: async () => snapshotAt('project', { workspaceType: '' }) });
    await journey.load();
    const gate = deferred();
    vi.mocked(adapter.save).mockImplementationOnce(() => gate.promise);
    const moving = journey.next();
    journey.update({ style: 'Freelancer', rate: '40', billing: '' });
    gate.resolve();
    await moving;
    expect(journey.getState().snapshot).toMatchObject({ step: 'timer', answers: { style: 'Freelancer', billing: 'hourly', rate: '40' } });
  });

  it('checkpoint saves the current snapshot as it is then, as a stay', async () => {
    const { journey, adapter } = journeyWith();
    await journey.load();
    journey.update({ practiceSeconds: 9 });
    await journey.checkpoint();
    expect(adapter.save).toHaveBeenCalledWith(expect.objectContaining({ step: 'work', answers: expect.objectContaining({ practiceSeconds: 9 }) }), { kind: 'stay', from: 'work' });
  });

  it('saves run one at a time, and settled waits for the queue', async () => {
    const order: string[] = [];
    const gate = deferred();
    const { journey } = journeyWith({
      save: vi.fn(async (snapshot: JourneySnapshot) => {
        order.push(`start ${snapshot.step}`);
        if (snapshot.step === 'help') await gate.promise;
        order.push(`end ${snapshot.step}`);
      }),
    });
    await journey.load();
    void journey.back();
    void journey.checkpoint();
    let settled = false;
    void journey.settled().then(() => {
      settled = true;
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(order).toEqual(['start help']);
    gate.resolve();
    await journey.settled();
    expect(settled).toBe(true);
    expect(order).toEqual(['start help', 'end help', 'start help', 'end help']);
  });

  it('dispose stops publishing', async () => {
    const { journey, states } = journeyWith();
    await journey.load();
    const count = states.length;
    journey.dispose();
    journey.update({ role: 'Product' });
    await journey.next();
    expect(states.length).toBe(count);
  });
});
