export { Icon, resolveIconName, type IconProps } from './Icon';
export { ICONS, ICON_ALIASES, type IconName } from './icons';
export * from './readyIcons';
