// What the page says when an action does not go through, and the fixed lines of its flows.
export const LEADERBOARD_TEXTS = {
  nameInvalid: 'That name can\u2019t be used. Try another one.',
  nameCooldown: 'You can change your name once a day.',
  joinOffline: 'Couldn\u2019t join. Check your connection and try again.',
  joinSignedOut: 'Sign in to Zendaro to join the leaderboard.',
  joinFailed: 'Couldn\u2019t join the leaderboard. Try again in a moment.',
  leaveOffline: 'Couldn\u2019t leave. Check your connection and try again.',
  leaveFailed: 'Couldn\u2019t leave the leaderboard. Try again in a moment.',
  left: 'You left the leaderboard. Your entry was removed.',
  reportNotJoined: 'Join the leaderboard to report a name.',
  reportHidden: 'You can\u2019t report names while your entry is hidden.',
  reportOffline: 'Couldn\u2019t send the report. Check your connection and try again.',
  reportFailed: 'Couldn\u2019t send the report. Try again in a moment.',
  reportRefused: 'That report didn\u2019t go through. The name may have changed since the board loaded, or you\u2019ve sent 10 reports today.',
} as const;
