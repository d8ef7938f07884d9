// The export's file name: the project's name as a plain lower-case slug.

/** Compatibility-decomposed, lower case (a mark counts as a separator), runs of other characters as "-". */
export function fileSlug(name: string): string {
  const slug = name
    .normalize('NFKD')
    // After the decomposition, so a compatibility form that yields capitals ("№" → "No") still lowers.
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return slug || 'project';
}

export function projectExportFileName(name: string, range: { start: string; end: string }): string {
  return `${fileSlug(name)}-${range.start}-${range.end}.csv`;
}
