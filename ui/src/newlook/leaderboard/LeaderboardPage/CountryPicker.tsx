// The join form's country choice: a button and a searchable list of the board's countries, or
// "Don't show".
import { ChevronDown } from 'lucide-react';
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { leaderboardCountries, searchLeaderboardCountries, type LeaderboardCountry } from '../../../services/leaderboard';
import { PopoverPanel, usePopover } from '../../controls';

const NO_COUNTRY: LeaderboardCountry = { code: '', label: "Don't show" };

export interface CountryPickerProps {
  value: string;
  onChange: (code: string) => void;
  disabled?: boolean;
}

export function CountryPicker({ value, onChange, disabled }: CountryPickerProps) {
  const popover = usePopover();
  const countries = leaderboardCountries();
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(0);
  const searchRef = useRef<HTMLInputElement>(null);
  const listId = useId();
  const chosen = value ? countries.find((country) => country.code === value) : undefined;

  const options = useMemo(() => (query.trim() === '' ? [NO_COUNTRY, ...countries] : searchLeaderboardCountries(countries, query)), [countries, query]);

  useEffect(() => {
    if (!popover.open) return;
    setQuery('');
    setActive(0);
    requestAnimationFrame(() => searchRef.current?.focus());
  }, [popover.open]);

  useEffect(() => {
    document.getElementById(`${listId}-${active}`)?.scrollIntoView?.({ block: 'nearest' });
  }, [active, listId]);

  const pick = (country: LeaderboardCountry) => {
    onChange(country.code);
    popover.close(true);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const last = options.length - 1;
    const moves: Record<string, () => number> = {
      ArrowDown: () => Math.min(active + 1, last),
      ArrowUp: () => Math.max(active - 1, 0),
      Home: () => 0,
      End: () => Math.max(last, 0),
    };
    if (moves[event.key]) {
      event.preventDefault();
      setActive(moves[event.key]());
    } else if (event.key === 'Enter') {
      event.preventDefault();
      const option = options[active] ?? options[0];
      if (option) pick(option);
    }
  };

  return (
    <div className="lb-country" ref={popover.containerRef}>
      <button
        ref={popover.triggerRef}
        type="button"
        className="lb-country-trigger"
        aria-haspopup="dialog"
        aria-expanded={popover.open}
        disabled={disabled}
        onClick={() => popover.setOpen((open) => !open)}
      >
        <span>{chosen ? chosen.label : NO_COUNTRY.label}</span>
        {chosen ? <span className="lb-country-code">{chosen.code}</span> : null}
        <ChevronDown size={14} aria-hidden="true" />
      </button>
      {popover.open ? (
        <PopoverPanel anchor={popover.triggerRef.current} panelRef={popover.panelRef} align="start" className="lb-country-panel" role="dialog" label="Country">
          <input
            ref={searchRef}
            className="lb-country-search"
            type="search"
            placeholder="Find a country"
            aria-label="Find a country"
            role="combobox"
            aria-expanded="true"
            aria-controls={listId}
            aria-activedescendant={options.length > 0 ? `${listId}-${active}` : undefined}
            autoComplete="off"
            spellCheck={false}
            value={query}
            onChange={(event) => {
              setQuery(event.target.value);
              setActive(0);
            }}
            onKeyDown={onKeyDown}
          />
          {options.length === 0 ? (
            <p className="lb-country-none" role="status">
              No country matches {'\u201C'}
              {query}
              {'\u201D'}.
            </p>
          ) : (
            <ul className="lb-country-list" role="listbox" id={listId} aria-label="Countries">
              {options.map((country, index) => (
                <li
                  key={country.code || 'none'}
                  id={`${listId}-${index}`}
                  role="option"
                  aria-selected={index === active}
                  className={index === active ? 'is-active' : undefined}
                  onMouseEnter={() => setActive(index)}
                  onMouseDown={(event) => event.preventDefault()}
                  onClick={() => pick(country)}
                >
                  <span>{country.label}</span>
                  {country.code ? <span className="lb-country-code">{country.code}</span> : null}
                </li>
              ))}
            </ul>
          )}
        </PopoverPanel>
      ) : null}
    </div>
  );
}
