import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  leaderboardJoinedVersion,
  readLeaderboardJoined,
  readLeaderboardSubmittedAt,
  subscribeLeaderboardJoined,
  writeLeaderboardJoined,
  writeLeaderboardSubmittedAt,
} from './leaderboardStorage';

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('leaderboardStorage', () => {
  it('keeps the marks per user id, under the documented keys', () => {
    writeLeaderboardJoined('u-1', true);
    writeLeaderboardSubmittedAt('u-1', 1_700_000_000_123);
    expect(localStorage.getItem('zendaro:leaderboard:u-1:joined')).toBe('1');
    expect(localStorage.getItem('zendaro:leaderboard:u-1:submitted-at')).toBe('1700000000123');
    expect([readLeaderboardJoined('u-1'), readLeaderboardSubmittedAt('u-1')]).toEqual([true, 1_700_000_000_123]);
    expect([readLeaderboardJoined('u-2'), readLeaderboardSubmittedAt('u-2')]).toEqual([false, null]);
    expect([readLeaderboardJoined(null), readLeaderboardSubmittedAt('')]).toEqual([false, null]);
    writeLeaderboardJoined('u-1', false);
    expect(localStorage.getItem('zendaro:leaderboard:u-1:joined')).toBeNull();
    expect(localStorage.getItem('zendaro:leaderboard:u-1:submitted-at')).toBeNull();
  });

  it.each(['soon', '12.5', '-4', ''])('a stored time of %j reads as absent', (text) => {
    localStorage.setItem('zendaro:leaderboard:u-1:submitted-at', text);
    expect(readLeaderboardSubmittedAt('u-1')).toBeNull();
  });

  it('a failing storage reads as absent and ignores writes', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => writeLeaderboardJoined('u-1', true)).not.toThrow();
    expect(() => writeLeaderboardSubmittedAt('u-1', 5)).not.toThrow();
    expect([readLeaderboardJoined('u-1'), readLeaderboardSubmittedAt('u-1')]).toEqual([false, null]);
  });

  it('the change counter moves on this window\'s changes only and tells its subscribers', () => {
    const heard = vi.fn();
    const stop = subscribeLeaderboardJoined(heard);
    const before = leaderboardJoinedVersion();
    writeLeaderboardJoined('u-1', true);
    writeLeaderboardJoined('u-1', true); // no change, no write
    expect(leaderboardJoinedVersion()).toBe(before + 1);
    expect(heard).toHaveBeenCalledTimes(1);
    // Another window writes the same storage: nothing is told here, the next read sees it.
    localStorage.setItem('zendaro:leaderboard:u-2:joined', '1');
    window.dispatchEvent(new StorageEvent('storage', { key: 'zendaro:leaderboard:u-2:joined', newValue: '1' }));
    expect(heard).toHaveBeenCalledTimes(1);
    expect(readLeaderboardJoined('u-2')).toBe(true);
    stop();
    writeLeaderboardJoined('u-1', false);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(leaderboardJoinedVersion()).toBe(before + 2);
  });
});
