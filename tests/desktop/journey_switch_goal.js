// Sends the journey probe on to the switch lesson, following.
window.__journeyProbeGoal = 'switch';
