// Voice as activity: the bridge to the native monitor's microphone switch and probe boundary.
export {
  MIC_HOLD_EVENT,
  MIC_HOLD_WINDOW_MS,
  asMicActivityStatus,
  createVoiceBridge,
  micHoldCounts,
  probeBoundarySeconds,
  voiceAutomations,
  type MicActivityStatus,
  type VoiceBridge,
} from './voiceBridge';
