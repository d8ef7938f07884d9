// The built-in picture of each known app.
import chrome from '../assets/apps/chrome.svg';
import figma from '../assets/apps/figma.svg';
import notion from '../assets/apps/notion.svg';
import slack from '../assets/apps/slack.svg';
import vscode from '../assets/apps/vscode.svg';

const LOGOS: Readonly<Record<string, string>> = { chrome, figma, notion, slack, vscode };

export function appLogo(id: string): string | null {
  return Object.prototype.hasOwnProperty.call(LOGOS, id) ? LOGOS[id]! : null;
}
