// Ready-made icons for the names screens use most.
import { Icon, type IconProps } from './Icon';

type Props = Omit<IconProps, 'name'>;

export const DashboardIcon = (props: Props) => <Icon name="dashboard" {...props} />;
export const CalendarIcon = (props: Props) => <Icon name="calendar" {...props} />;
export const ChartIcon = (props: Props) => <Icon name="chart" {...props} />;
export const TimerIcon = (props: Props) => <Icon name="timer" {...props} />;
export const CoffeeIcon = (props: Props) => <Icon name="coffee" {...props} />;
export const SunIcon = (props: Props) => <Icon name="sun" {...props} />;
export const MoonIcon = (props: Props) => <Icon name="moon" {...props} />;
export const BellIcon = (props: Props) => <Icon name="bell" {...props} />;
export const SettingsIcon = (props: Props) => <Icon name="settings" {...props} />;
export const PanelLeftCloseIcon = (props: Props) => <Icon name="panel-left-close" {...props} />;
export const PanelLeftOpenIcon = (props: Props) => <Icon name="panel-left-open" {...props} />;
export const CheckIcon = (props: Props) => <Icon name="check" {...props} />;
export const XIcon = (props: Props) => <Icon name="x" {...props} />;
export const ClockIcon = (props: Props) => <Icon name="clock" {...props} />;
export const ShieldCheckIcon = (props: Props) => <Icon name="shield-check" {...props} />;
export const ArrowLeftIcon = (props: Props) => <Icon name="arrow-left" {...props} />;
export const ArrowRightIcon = (props: Props) => <Icon name="arrow-right" {...props} />;
export const ArrowUpRightIcon = (props: Props) => <Icon name="arrow-up-right" {...props} />;
export const CircleCheckIcon = (props: Props) => <Icon name="circle-check" {...props} />;
export const ChevronLeftIcon = (props: Props) => <Icon name="chevron-left" {...props} />;
export const ChevronRightIcon = (props: Props) => <Icon name="chevron-right" {...props} />;
export const DownloadIcon = (props: Props) => <Icon name="download" {...props} />;
export const SearchIcon = (props: Props) => <Icon name="search" {...props} />;
export const MinimizeIcon = (props: Props) => <Icon name="minimize" {...props} />;
export const MaximizeIcon = (props: Props) => <Icon name="maximize" {...props} />;
export const CopyIcon = (props: Props) => <Icon name="copy" {...props} />;
export const MinusIcon = (props: Props) => <Icon name="minus" {...props} />;
export const SquareIcon = (props: Props) => <Icon name="square" {...props} />;
export const PlusIcon = (props: Props) => <Icon name="plus" {...props} />;
export const InfoIcon = (props: Props) => <Icon name="info" {...props} />;
export const SlidersIcon = (props: Props) => <Icon name="sliders" {...props} />;
