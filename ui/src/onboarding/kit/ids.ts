// Element ids a labelled control takes when none is given: a prefix and the label, white-space runs
// as "-", lower-cased, so a test or a label's `for` can name the control by its words.
export function labelIdFor(prefix: string, label: string): string {
  return prefix + label.trim().replace(/\s+/g, '-').toLowerCase();
}

export const inputIdFor = (label: string): string => labelIdFor('input-', label);
export const checkboxIdFor = (label: string): string => labelIdFor('checkbox-', label);
