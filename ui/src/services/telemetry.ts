// The analytics and crash-report facade. Nothing leaves the machine.
export function reportError(_error: unknown, _context: Record<string, unknown> = {}): void {
  // Kept as the one place a crash report would go.
}
