export { WorkbookPage, type WorkbookPageProps } from './WorkbookPage';
export { useWorkbookDay } from './useWorkbookDay';
