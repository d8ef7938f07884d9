// Small dashboard controls shared by the analytics, projects and calendar pages.
export { usePopover, type Popover } from './usePopover';
export { PopoverPanel, type PopoverPanelProps } from './PopoverPanel';
export { MenuSelect, type MenuOption, type MenuSelectProps } from './MenuSelect';
export { RangeControl, rangeDetail, throughNote, type RangeControlProps } from './RangeControl';
export { DatePicker, type DatePickerProps } from './DatePicker';
export { ProjectSelect, type ProjectOption, type ProjectSelectProps } from './ProjectSelect';
