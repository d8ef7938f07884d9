// Sends the journey probe on to the recap, through the switch lesson's practice.
window.__journeyProbeGoal = 'recap';
