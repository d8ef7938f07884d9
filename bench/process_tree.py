"""A process and everything it started, read from /proc: the benchmarks count a program together
with its WebKit web and network processes."""
import os


def children_of():
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    return children


def tree(pid):
    children = children_of()
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


# /proc/PID/comm is cut at 15 characters.
KINDS = {"WebKitWebProces": "web", "WebKitNetworkPr": "network"}


def _stat(path):
    """(name, user + system ticks) of one /proc/PID/stat or /proc/PID/task/TID/stat."""
    with open(path) as f:
        text = f.read()
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text.rsplit(")", 1)[1].split()
    return name, int(fields[11]) + int(fields[12])


def cpu_sample(pid):
    """{pid: (kind, ticks, {thread name: ticks})} for `pid` and everything it started; the kind is
    "web", "network", the program's own name for `pid`, or the process name for anything else."""
    sample = {}
    for p in tree(pid):
        try:
            name, ticks = _stat(f"/proc/{p}/stat")
            threads = {}
            for tid in os.listdir(f"/proc/{p}/task"):
                try:
                    tname, tticks = _stat(f"/proc/{p}/task/{tid}/stat")
                except (OSError, ValueError):
                    continue
                threads[tname] = threads.get(tname, 0) + tticks
        except (OSError, ValueError):
            continue
        sample[p] = (KINDS.get(name, name), ticks, threads)
    return sample


def cpu_spent(before, after):
    """{pid: (kind, ticks, {thread name: ticks})} spent between two samples; a process that
    started meanwhile counts from zero, one that ended meanwhile is lost (its ticks with it)."""
    spent = {}
    for p, (kind, ticks, threads) in after.items():
        _, was, was_threads = before.get(p, (kind, 0, {}))
        spent[p] = (kind, ticks - was, {t: n - was_threads.get(t, 0) for t, n in threads.items()})
    return spent


def busiest_lines(spent, percent, threads_shown=4):
    """One line per process of a `cpu_spent` result, busiest first, with its busiest threads;
    `percent` turns ticks into % of one core."""
    lines = []
    for p, (kind, ticks, threads) in sorted(spent.items(), key=lambda item: -item[1][1]):
        busiest = sorted(((n, t) for t, n in threads.items() if n > 0), reverse=True)[:threads_shown]
        threads_text = ", ".join(f"{t} {percent(n):.2f}" for n, t in busiest)
        lines.append((kind, p, f"pid {p:<7} {percent(ticks):6.2f} %   [{threads_text}]"))
    return lines
