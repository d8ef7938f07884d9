// App names as one phrase: "an app you choose", "Figma", "Figma or Slack", "Code, Figma or Slack".
export function listPhrase(names: readonly string[]): string {
  if (names.length === 0) return 'an app you choose';
  if (names.length === 1) return names[0]!;
  return `${names.slice(0, -1).join(', ')} or ${names[names.length - 1]}`;
}
