// The onboarding store as the journey uses it: a saved journey comes back as the text the journey
// model's fixture holds, byte for byte.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { answerIn, root, routedTo, withApp } from '../harness.js';

const SNAPSHOT_KEY = 'onboarding-v3';
const savedJourney = readFileSync(join(root, 'ui', 'src', 'onboarding', 'model', 'fixtures', 'savedJourney.json'), 'utf8');

// The stored answer of a key, as the text of what load_onboarding_progress answered in the page.
const storedText = (page, key) => page.evaluate(async (wanted) => {
  const reply = await window.__e2e.invoke('load_onboarding_progress');
  if (!reply.ok) throw new Error(reply.error);
  const found = reply.value.responses.find((response) => response.question_key === wanted);
  return found ? JSON.stringify(found.response_value) : null;
}, key);

test('a saved journey snapshot comes back as the model fixture, keys sorted by the store', async (t) => {
  await withApp(t, async ({ pages }) => {
    const main = pages.get('main');
    await routedTo(main, 'hook-0-0');
    // Sent in another key order than the store keeps, as the journey writes it.
    const snapshot = JSON.parse(savedJourney);
    const { answers, ...rest } = snapshot;
    const reordered = { step: rest.step, version: rest.version, answers: Object.fromEntries(Object.entries(answers).reverse()) };
    await answerIn(main, 'save_onboarding_response', { questionKey: SNAPSHOT_KEY, value: reordered });
    assert.equal(await storedText(main, SNAPSHOT_KEY), savedJourney);
  });
});
