// Sends the journey probe on to the timer lesson's candle.
window.__journeyProbeGoal = 'timer';
