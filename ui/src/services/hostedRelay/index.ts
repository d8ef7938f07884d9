export { hostedRelay, resetRelayClientForTests } from './relayClient';
export { receiveAuthMirror, type MirrorSource } from './authMirror';
export { useHostedRelayHost } from './useHostedRelayHost';
export * from './protocol';
