// Sends the journey probe on to the shortcut step.
window.__journeyProbeGoal = 'shortcut';
