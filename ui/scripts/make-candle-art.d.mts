export function candleArtFiles(): Array<[string, string]>;
