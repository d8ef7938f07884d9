// The application's logo, the mark of its own card in the stages.
import logoUrl from '../../assets/zendaro-logo-128.png';
import { buildConfig } from '../../services/buildConfig';

export const AppMark = ({ size = 22 }: { size?: number }) => (
  <img className="ob-stage__logo" src={logoUrl} width={size} height={size} alt="" />
);

/** The product's web address as the stages print it: no scheme, no trailing slash. */
export function siteAddress(url: string = buildConfig.siteUrl): string {
  return url.replace(/^[a-z]+:\/\//i, '').replace(/\/+$/, '');
}
